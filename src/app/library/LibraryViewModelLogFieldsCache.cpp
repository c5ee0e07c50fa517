#include "app/library/LibraryViewModelLogFieldsCache.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "index/tables/logging/DatabaseSelectionReads.h"

#include <QString>

#include <iterator>
#include <set>

namespace quillon::app {

namespace {

// The first entity per lower-cased name among the named appearances, in the order received.
std::map<std::string, std::string>
entityByLowerName(const std::vector<index::AssetSubjectAppearance>& appearances) {
    std::map<std::string, std::string> byName;
    for (const auto& appearance : appearances) {
        if (!appearance.name) continue;
        byName.try_emplace(QString::fromStdString(*appearance.name).toLower().toStdString(), appearance.entityID);
    }
    return byName;
}

} // namespace

core::LogSelectorProfile
LibraryViewModelLogFieldsCache::paletteOrInForce(const std::optional<core::LogSelectorProfile>& profile) const {
    if (profile) return *profile;
    return model_.tasks().onMain([this] { return model_.projects().resolvedPalette(model_.state().activeProjectID); });
}

std::optional<LogInspectorBatch>
LibraryViewModelLogFieldsCache::cachedLogInspectorBatch(const core::AssetID& assetID,
                                                      const std::optional<core::LogSelectorProfile>& profile) {
    const auto& cache = model_.state().logInspectorCache;
    const auto entry = cache.find({assetID, paletteOrInForce(profile).id});
    if (entry == cache.end()) return std::nullopt;
    return entry->second;
}

LogInspectorLoad LibraryViewModelLogFieldsCache::loadLogInspectorBatch(const core::AssetID& assetID,
                                                                     const std::optional<core::LogSelectorProfile>& profile) {
    // A pending display-name refresh starts over, so it composes from what this read sees.
    model_.tasks().onMain([&] {
        if (model_.annotations().hasPendingDisplayNameRefresh()) model_.annotations().scheduleDisplayNameRefresh();
    });
    const auto palette = paletteOrInForce(profile);
    const auto routed = model_.routing().resolveReadDatabase(assetID);
    if (!routed || !routed->db) return LogInspectorLoad::unreachable();
    const auto read = useRouted(*routed, [&](index::Database& db) {
        return index::DatabaseSelectionReads(db).logInspectorRead(palette, assetID);
    });
    LogInspectorBatch batch{read.values, entityByLowerName(read.confirmedSubjects), read.subjectDisplayOrder,
                            read.orphans};
    model_.tasks().onMain([&] { model_.mutableState().logInspectorCache[{assetID, palette.id}] = batch; });
    return LogInspectorLoad::loaded(std::move(batch));
}

void LibraryViewModelLogFieldsCache::invalidateLogInspectorCache(const core::AssetID& assetID) {
    invalidateLogInspectorCache(std::vector<core::AssetID>{assetID});
}

void LibraryViewModelLogFieldsCache::invalidateLogInspectorCache(const std::vector<core::AssetID>& assetIDs) {
    const std::set<core::AssetID> dropped(assetIDs.begin(), assetIDs.end());
    model_.tasks().onMain([&] {
        std::erase_if(model_.mutableState().logInspectorCache,
                      [&](const auto& entry) { return dropped.contains(entry.first.asset); });
    });
}

} // namespace quillon::app
