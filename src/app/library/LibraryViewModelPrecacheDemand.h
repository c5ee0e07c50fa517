#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <memory>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// The model's side of the pre-cache: the generation its demand runs under, the visible-set bookkeeping
// and the derivatives the open index records as already made.
class LibraryViewModelPrecacheDemand {
public:
    explicit LibraryViewModelPrecacheDemand(LibraryViewModel& model) : model_(model) {}

    // Main thread: the token of the current load and pre-cache generations.
    std::uint64_t currentGenerationToken() const;
    // Main thread: hands the current token to the coordinator from a task of its own, which demotes the
    // queued work of every other generation; nothing waits for it.
    void startDemoteStale();
    // Main thread: forgets which clips were seen, submitted and waiting for demotion.
    void resetVisibleSetState();
    // Main thread: the clip is on screen (since now, unless it already was) or no longer; a clip whose
    // derivatives were submitted waits for demotion once it leaves.
    void markAssetVisible(const core::AssetID& id);
    void markAssetNotVisible(const core::AssetID& id);
    // Task side: reads the completion records of the open clips from `db` and marks those derivatives
    // verified for the file state they were made for. A failed read marks nothing.
    void hydrateDerivativeCompletions(const std::shared_ptr<index::Database>& db);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
