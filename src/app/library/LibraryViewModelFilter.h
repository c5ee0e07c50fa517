#pragma once

#include "core/media/MediaAsset.h"
#include "core/media/MediaKind.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The browse filter as it stands, taken once per appended scan batch.
struct ScanAppendFilterContext {
    std::optional<core::MediaKind> kind;
    std::optional<std::string> folderPath;
    std::optional<std::string> drillPrefix;
    bool drillDown = false;
    std::optional<std::unordered_set<std::string>> rootParentPaths;
    bool excludeProxy = false;
    std::vector<std::string> proxyBases;
};

// The clips the grid shows: `assets` through the browse filter, cached until the filter is invalidated.
class LibraryViewModelFilter {
public:
    explicit LibraryViewModelFilter(LibraryViewModel& model) : model_(model) {}

    const std::vector<core::MediaAsset>& filteredAssets();
    // The ids of filteredAssets(), kept until the filter version moves.
    const std::unordered_set<core::AssetID>& filteredAssetIDSet();
    // Advances filterVersion; the cached list is recomputed when next read.
    void invalidateFilter(std::string_view source);
    // The current search result (none: no search narrows the grid); every set invalidates the filter.
    void setSearchHits(std::optional<std::unordered_set<core::AssetID>> hits);

    // Whether appended scan rows may extend the cached list in place instead of a recomputation.
    bool scanAppendFilterFastPathEligible() const;
    ScanAppendFilterContext makeScanAppendFilterContext() const;
    bool scanAppendMatchesFilter(const core::MediaAsset& asset, const ScanAppendFilterContext& context) const;

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
