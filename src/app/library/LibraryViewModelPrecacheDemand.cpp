#include "app/library/LibraryViewModelPrecacheDemand.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Log.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/tables/media/DatabaseDerivativeCompletions.h"

#include <cmath>

namespace quillon::app {

std::uint64_t LibraryViewModelPrecacheDemand::currentGenerationToken() const {
    const auto& state = model_.state();
    return core::PrecacheCoordinator::generationToken(state.loadGeneration, state.precacheGeneration);
}

void LibraryViewModelPrecacheDemand::startDemoteStale() {
    model_.tasks().start("precache demotion", [&precache = model_.precache(),
                                               token = currentGenerationToken()](std::stop_token) {
        precache.demoteStale(token);
    });
}

void LibraryViewModelPrecacheDemand::resetVisibleSetState() {
    auto& state = model_.mutableState();
    state.visibleSince.clear();
    state.visibleSetSubmitted.clear();
    state.visibleSetDemotePending.clear();
}

void LibraryViewModelPrecacheDemand::markAssetVisible(const core::AssetID& id) {
    auto& state = model_.mutableState();
    state.visibleSince.try_emplace(id, std::chrono::steady_clock::now());
    state.visibleSetDemotePending.erase(id);
    if (state.visibleAssetIDs.contains(id)) return;
    AssetIDSet visible = state.visibleAssetIDs;
    visible.insert(id);
    model_.assign(&LibraryState::visibleAssetIDs, std::move(visible), LibraryViewModel::Property::visibleAssetIDs);
}

void LibraryViewModelPrecacheDemand::markAssetNotVisible(const core::AssetID& id) {
    auto& state = model_.mutableState();
    state.visibleSince.erase(id);
    if (state.visibleSetSubmitted.contains(id)) state.visibleSetDemotePending.insert(id);
    if (!state.visibleAssetIDs.contains(id)) return;
    AssetIDSet visible = state.visibleAssetIDs;
    visible.erase(id);
    model_.assign(&LibraryState::visibleAssetIDs, std::move(visible), LibraryViewModel::Property::visibleAssetIDs);
}

void LibraryViewModelPrecacheDemand::hydrateDerivativeCompletions(const std::shared_ptr<index::Database>& db) {
    if (!db) return;
    const auto paths = model_.tasks().onMain([&] {
        std::vector<std::string> out;
        for (const auto& asset : model_.state().assets) out.push_back(index::standardizedPath(asset.url()));
        return out;
    });
    std::vector<index::DatabaseDerivativeCompletions::Row> rows;
    try {
        rows = index::DatabaseDerivativeCompletions(*db).derivativeCompletions(paths);
    } catch (const std::exception& error) {
        core::log::warning("derivative completions unread: {}", error.what());
        return;
    }
    std::vector<core::PrecacheCoordinator::VerifiedKey> keys;
    for (const auto& row : rows) {
        // Kinds this build does not make are left alone.
        const auto kind = core::precacheArtifactKindFromString(row.kind);
        if (!kind) continue;
        keys.push_back({row.path, *kind, {row.size, static_cast<std::int64_t>(std::floor(row.mtime))}});
    }
    model_.precache().markVerified(keys);
}

} // namespace quillon::app
