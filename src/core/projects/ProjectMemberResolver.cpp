#include "core/projects/ProjectMemberResolver.h"

#include "core/platform/PathKey.h"
#include "core/common/Text.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::core {

std::optional<AssetID> ProjectMemberResolver::resolve(const std::optional<std::string>& contentKey,
                                                      std::string_view pathHint,
                                                      const ContentKeyMap& assetIDByContentKey,
                                                      const PathMap& assetIDByPath) {
    if (contentKey)
        if (const auto it = assetIDByContentKey.find(*contentKey); it != assetIDByContentKey.end())
            return it->second;
    if (!pathHint.empty())
        if (const auto it = assetIDByPath.find(PathKey::normalize(pathHint)); it != assetIDByPath.end())
            return it->second;
    return std::nullopt;
}

std::optional<AssetID> ProjectMemberResolver::resolve(const ProjectMember& member,
                                                      const ContentKeyMap& assetIDByContentKey,
                                                      const PathMap& assetIDByPath) {
    return resolve(member.assetContentKey, member.pathHint, assetIDByContentKey, assetIDByPath);
}

std::optional<AssetID> ProjectMemberResolver::resolve(const SequenceItem& item,
                                                      const ContentKeyMap& assetIDByContentKey,
                                                      const PathMap& assetIDByPath) {
    return resolve(item.assetContentKey, item.pathHint, assetIDByContentKey, assetIDByPath);
}

std::unordered_map<AssetID, std::vector<std::string>>
ProjectMemberResolver::projectNamesByAsset(const std::vector<ClipProject>& projects,
                                           const ContentKeyMap& assetIDByContentKey,
                                           const PathMap& assetIDByPath) {
    std::unordered_map<AssetID, std::vector<std::string>> names;
    for (const ClipProject& project : projects) {
        if (project.deleted) continue;
        for (const ProjectMember& member : project.livePins())
            if (auto id = resolve(member, assetIDByContentKey, assetIDByPath))
                names[*id].push_back(project.name);
    }
    for (auto& [id, list] : names) {
        if (list.size() < 2) continue;
        std::vector<std::string> distinct;
        std::unordered_set<std::string> seen;
        for (const std::string& name : list)
            if (seen.insert(text::nfc(name)).second) distinct.push_back(name);
        std::stable_sort(distinct.begin(), distinct.end(), text::naturalLess);
        list = std::move(distinct);
    }
    return names;
}

} // namespace quillon::core
