#include "app/library/LibraryViewModelReasoning.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/common/Log.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/ClipSuggestion.h"
#include "core/suggestions/ReasoningCacheKey.h"
#include "index/db/Database.h"
#include "index/suggest/DatabaseClipSuggestion.h"
#include "index/tables/ai/DatabaseAIReset.h"
#include "sidecar/format/ClipReasoning.h"
#include "sidecar/format/ReasoningEntry.h"

namespace quillon::app {

namespace {

using Handle = std::shared_ptr<index::Database>;

std::optional<index::DatabaseReasoning::StoredReasoning> storedIn(index::Database& db, const core::AssetID& id,
                                                                  const std::string& profileID) {
    try {
        return index::DatabaseReasoning(db).reasoning(id, profileID);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<sidecar::ReasoningEntry> entriesIn(index::Database& db, const core::AssetID& id) {
    try {
        return index::DatabaseReasoning(db).reasoningEntriesForSidecar(id);
    } catch (const std::exception&) {
        return {};
    }
}

void clearIn(index::Database& db, const core::AssetID& id, const std::optional<std::string>& profileID) {
    try {
        if (profileID) {
            index::DatabaseReasoning(db).clearReasoning(id, *profileID);
        } else {
            index::DatabaseAIReset(db).clearAllReasoning(id);
        }
    } catch (const std::exception& error) {
        core::log::debug("reasoning of {} not cleared in {}: {}", id.rawValue(), db.url().string(), error.what());
    }
}

} // namespace

std::optional<index::DatabaseReasoning::StoredReasoning>
LibraryViewModelReasoning::routedStoredReasoning(const core::AssetID& id, const std::string& profileID) {
    const Handle primary = model_.tasks().onMain([&] { return model_.state().database; });
    const auto routed = model_.routing().resolveReadDatabase(id);
    if (!routed || !routed->db) return primary ? storedIn(*primary, id, profileID) : std::nullopt;
    auto found = useRouted(*routed, [&](index::Database& db) { return storedIn(db, id, profileID); });
    if (found) return found;
    if (primary && primary != routed->db) return storedIn(*primary, id, profileID);
    return std::nullopt;
}

std::vector<sidecar::ReasoningEntry> LibraryViewModelReasoning::routedReasoningEntries(const core::AssetID& id) {
    const Handle primary = model_.tasks().onMain([&] { return model_.state().database; });
    const auto routed = model_.routing().resolveReadDatabase(id);
    if (!routed || !routed->db) return primary ? entriesIn(*primary, id) : std::vector<sidecar::ReasoningEntry>{};
    auto found = useRouted(*routed, [&](index::Database& db) { return entriesIn(db, id); });
    if (!found.empty()) return found;
    if (primary && primary != routed->db) return entriesIn(*primary, id);
    return {};
}

std::optional<core::ClipSuggestion>
LibraryViewModelReasoning::routedSuggestClip(const core::AssetID& id, const core::LogSelectorProfile& profile,
                                             const std::optional<sidecar::ClipReasoning>& reasoning,
                                             double minConfidence, const std::optional<std::set<std::string>>& castScope,
                                             const std::vector<std::string>& briefEntityNames) {
    const auto compose = [&](index::Database& db) -> std::optional<core::ClipSuggestion> {
        try {
            return index::DatabaseClipSuggestion(db).suggestClip(profile, id, reasoning, minConfidence, castScope,
                                                                 briefEntityNames, std::nullopt, std::nullopt);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const Handle primary = model_.tasks().onMain([&] { return model_.state().database; });
    if (!primary) return std::nullopt;
    const auto routed = model_.routing().resolveReadDatabase(id);
    if (!routed || !routed->db || routed->db == primary) return compose(*primary);
    return useRouted(*routed, [&](index::Database& db) -> std::optional<core::ClipSuggestion> {
        bool evidence = false;
        try {
            evidence = index::DatabaseClipSuggestion(db).hasClipSuggestEvidence(id);
        } catch (const std::exception&) {
        }
        return evidence ? compose(db) : compose(*primary);
    });
}

void LibraryViewModelReasoning::clearReasoningEverywhere(const core::AssetID& id,
                                                         const std::optional<std::string>& profileID) {
    const auto write = model_.routing().resolveWriteDatabase(id);
    if (write && write->db) clearIn(*write->db, id, profileID);
    const Handle primary = model_.tasks().onMain([&] { return model_.state().database; });
    if (primary && (!write || primary != write->db) && !primary->isReadOnly()) clearIn(*primary, id, profileID);
}

namespace {

core::ReasoningCacheKey keyInForce(LibraryViewModel& model, const core::AssetID& id) {
    return {id, model.projects().resolvedPalette(model.state().activeProjectID).id, core::TaskIntent::full};
}

} // namespace

std::optional<std::string> LibraryViewModelReasoning::reasoningRationale(const core::AssetID& id) const {
    const auto& cache = model_.state().reasoningCache;
    const auto found = cache.find(keyInForce(model_, id));
    return found == cache.end() ? std::nullopt : found->second.rationale;
}

std::optional<std::string> LibraryViewModelReasoning::reasoningProvider(const core::AssetID& id) const {
    const auto& providers = model_.state().reasoningProviderByAsset;
    const auto found = providers.find(keyInForce(model_, id));
    return found == providers.end() ? std::nullopt : found->second;
}

LibraryTasks::Handle LibraryViewModelReasoning::reReason(const core::AssetID& id) {
    return model_.tasks().start("reReason", [this, id](std::stop_token) {
        auto& tasks = model_.tasks();
        tasks.onMain([&] {
            const auto key = keyInForce(model_, id);
            auto& state = model_.mutableState();
            state.reasoningCache.erase(key);
            state.reasoningProviderByAsset.erase(key);
            if (state.aiDroppedByAsset.contains(id)) {
                auto dropped = state.aiDroppedByAsset;
                dropped.erase(id);
                model_.assign(&LibraryState::aiDroppedByAsset, std::move(dropped),
                              LibraryViewModel::Property::aiDroppedByAsset);
            }
        });
        // The palette in force is taken again: it may have changed meanwhile.
        clearReasoningEverywhere(id, tasks.onMain([&] { return keyInForce(model_, id).profileID; }));
        tasks.onMain([&] {
            model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
            model_.bump(&LibraryState::suggestionsRevision, LibraryViewModel::Property::suggestionsRevision);
            model_.annotations().scheduleDisplayNameRefresh();
        });
    });
}

} // namespace quillon::app
