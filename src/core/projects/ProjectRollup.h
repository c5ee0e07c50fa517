#pragma once

#include "core/projects/ClipProject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// The clips of a project together with every bin nested inside it.
struct ProjectRollup {
    std::int64_t total = 0;         // clips counted for the project and everything inside it
    std::int64_t binCount = 0;      // live projects nested inside it, at any depth
    std::int64_t summedBins = 0;    // smart bins whose last known count was added to total
    std::int64_t uncountedBins = 0; // smart bins with no known count, left out of total
    std::int64_t staleBins = 0;     // added smart bins whose count may be out of date

    bool isSum() const { return summedBins > 0; }
    bool isPartial() const { return uncountedBins > 0; }
    bool isExact() const { return summedBins <= 0 && uncountedBins <= 0; }
    bool hasBins() const { return binCount > 0; }

    // The total, with "+" when some smart bin is not counted.
    std::string badge() const;
    // How the number was formed, and when it is incomplete or may be stale.
    std::string help() const;

    bool operator==(const ProjectRollup&) const = default;
};

struct ProjectRollupPolicy {
    // Members counted once each across the family (by content key, else path hint as stored); smart bins
    // that search beyond the family add their last known count from `smartBinCounts` (by project id).
    static ProjectRollup rollup(std::string_view id, const std::vector<ClipProject>& projects,
                                const std::unordered_map<std::string, std::int64_t>& smartBinCounts,
                                const std::unordered_set<std::string>& staleBinIDs);
};

} // namespace quillon::core
