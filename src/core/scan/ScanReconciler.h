#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaAsset.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// The pure rules by which a streaming walk is merged into the clips already painted in the grid: which
// clips are new, which changed, which vanished, and what happens to the selection. Stateless; callable
// from any thread.
struct ScanReconciler {
    using IndexMap = std::unordered_map<AssetID, std::size_t>;
    using IDSet = std::unordered_set<AssetID>;

    struct BatchOutcome {
        std::vector<std::size_t> updatedIndices; // painted positions replaced, in batch order
        std::vector<AssetID> appendedIDs;        // clips appended, in batch order
        bool changed() const { return !updatedIndices.empty() || !appendedIDs.empty(); }
        bool operator==(const BatchOutcome&) const = default;
    };

    struct SelectionOutcome {
        std::optional<AssetID> selection;
        IDSet selectedAssets;
        bool clearedActiveSelection = false; // the active clip vanished
        bool operator==(const SelectionOutcome&) const = default;
    };

    // File-name order: the last components of the URLs in natural order.
    static bool settleOrder(const MediaAsset& a, const MediaAsset& b);
    // Sorts stably in settleOrder, each file name keyed once.
    static void sortByFileName(std::vector<MediaAsset>& assets);
    // Each id to its position; a repeated id keeps its first position.
    static IndexMap indexMap(const std::vector<MediaAsset>& assets);
    // Same id, kind, size and path, modification dates less than 1 ms apart, creation dates both absent
    // or less than 1 ms apart.
    static bool statEqual(const MediaAsset& a, const MediaAsset& b);
    // Replaces changed painted clips in place and appends new ones; `indexByID` is rebuilt first when its
    // size does not match `painted`, and kept in step with it.
    static BatchOutcome mergeBatch(const std::vector<MediaAsset>& batch, std::vector<MediaAsset>& painted,
                                   IndexMap& indexByID);
    // Painted ids the walk did not see whose media lies under one of the prefixes; a virtual clip
    // vanishes only when its parent file was not seen either.
    static IDSet vanishedIDs(const IDSet& painted, const IDSet& seen,
                             const std::vector<std::string>& underRootPrefixes);
    // True when `path` lies strictly below `root`; every absolute path but "/" lies below "/".
    static bool isPath(std::string_view path, std::string_view root);
    static SelectionOutcome reconcileSelection(const std::optional<AssetID>& selection,
                                               const IDSet& selectedAssets, const IDSet& vanished);
    // A vanished user choice is not replaced by an automatic one.
    static bool maySeedFirstVisibleAfterSettle(bool hasSelection, bool activeSelectionWasCleared);
    // The root's standardized path, then its real path when resolving links gives a different text.
    static std::vector<std::string> rootPrefixCandidates(const std::filesystem::path& root);
};

} // namespace quillon::core
