#include "core/projects/ProjectRowStore.h"

#include "core/platform/PathKey.h"
#include "core/projects/ProjectMemberResolver.h"

namespace quillon::core {

namespace {

const std::string* fillProject(const ProjectRowStore::Fill& fill) {
    if (const auto* f = std::get_if<ProjectRowStore::Filling>(&fill)) return &f->projectID;
    if (const auto* f = std::get_if<ProjectRowStore::Filled>(&fill)) return &f->projectID;
    return nullptr;
}

} // namespace

void ProjectRowStore::begin(std::string_view projectID) {
    const std::string* current = fillProject(fill_);
    if (!current || *current != projectID) reset();
    fill_ = Filling{std::string(projectID)};
    covered_.insert(std::string(projectID));
}

std::optional<std::string> ProjectRowStore::currentProjectID() const {
    if (const std::string* p = fillProject(fill_)) return *p;
    return std::nullopt;
}

void ProjectRowStore::cover(std::string_view projectID) {
    if (fillProject(fill_)) covered_.insert(std::string(projectID));
}

void ProjectRowStore::upsert(const MediaAsset& asset, const std::optional<std::string>& contentKey,
                             const BucketReadPolicy::Target& routing, bool offline) {
    const AssetID& id = asset.id();
    if (const auto it = rowIndex_.find(id); it != rowIndex_.end()) {
        rows_[it->second] = asset;
    } else {
        rowIndex_.emplace(id, rows_.size());
        rows_.push_back(asset);
    }
    rowByID_.insert_or_assign(id, asset);
    if (routing.kind == BucketReadPolicy::Target::Kind::primary)
        volumeByID_.erase(id);
    else
        volumeByID_.insert_or_assign(id, routing.volume);
    assetIDByPath_.insert_or_assign(pathKey(asset.url()), id);
    if (contentKey && !contentKey->empty()) {
        contentKeyByID_.insert_or_assign(id, *contentKey);
        assetIDByContentKey_.emplace(*contentKey, id);
    }
    if (offline)
        offlineIDs_.insert(id);
    else
        offlineIDs_.erase(id);
}

void ProjectRowStore::withdraw(const AssetID& id) {
    const auto row = rowByID_.find(id);
    if (row == rowByID_.end()) return;
    const std::string removedPathKey = pathKey(row->second.url());
    rowByID_.erase(row);

    std::vector<MediaAsset> kept;
    kept.reserve(rows_.size());
    for (MediaAsset& asset : rows_)
        if (asset.id() != id) kept.push_back(std::move(asset));
    rows_ = std::move(kept);
    rowIndex_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rowIndex_.emplace(rows_[i].id(), i);

    volumeByID_.erase(id);
    offlineIDs_.erase(id);
    if (const auto it = assetIDByPath_.find(removedPathKey); it != assetIDByPath_.end() && it->second == id)
        assetIDByPath_.erase(it);
    if (const auto key = contentKeyByID_.find(id); key != contentKeyByID_.end()) {
        if (const auto it = assetIDByContentKey_.find(key->second);
            it != assetIDByContentKey_.end() && it->second == id)
            assetIDByContentKey_.erase(it);
        contentKeyByID_.erase(key);
    }
}

void ProjectRowStore::finish(std::string_view projectID, std::chrono::system_clock::time_point at) {
    const std::string* current = fillProject(fill_);
    if (current && *current == projectID) fill_ = Filled{std::string(projectID), at};
}

bool ProjectRowStore::isSettled(std::string_view projectID) const {
    const auto* f = std::get_if<Filled>(&fill_);
    return f && f->projectID == projectID;
}

bool ProjectRowStore::owns(std::string_view projectID) const {
    const std::string* current = fillProject(fill_);
    return current && *current == projectID;
}

const MediaAsset* ProjectRowStore::rowFor(const ProjectMember& member) const {
    const auto id = ProjectMemberResolver::resolve(member, assetIDByContentKey_, assetIDByPath_);
    if (!id) return nullptr;
    const auto it = rowByID_.find(*id);
    return it == rowByID_.end() ? nullptr : &it->second;
}

std::optional<MediaAsset> ProjectRowStore::resolve(const ProjectMember& member) const {
    if (const MediaAsset* row = rowFor(member)) return *row;
    return std::nullopt;
}

std::optional<MediaAsset> ProjectRowStore::resolveLive(const ProjectMember& member) const {
    const MediaAsset* row = rowFor(member);
    if (!row || offlineIDs_.contains(row->id())) return std::nullopt;
    return *row;
}

ProjectRowStore::Resolution ProjectRowStore::resolveAll(const std::vector<ProjectMember>& members) const {
    Resolution out;
    std::unordered_set<AssetID> taken;
    for (const ProjectMember& member : members) {
        const MediaAsset* row = rowFor(member);
        if (!row) {
            ++out.unresolved;
            continue;
        }
        if (taken.insert(row->id()).second) out.assets.push_back(*row);
    }
    return out;
}

std::size_t ProjectRowStore::resolvedCount(const std::vector<ProjectMember>& members) const {
    std::unordered_set<AssetID> ids;
    for (const ProjectMember& member : members)
        if (const MediaAsset* row = rowFor(member); row && !offlineIDs_.contains(row->id()))
            ids.insert(row->id());
    return ids.size();
}

} // namespace quillon::core
