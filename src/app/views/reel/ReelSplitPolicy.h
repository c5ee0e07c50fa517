#pragma once

#include <algorithm>
#include <optional>

namespace quillon::app {

// The reel's split view: the content column's widths and when the split view is rebuilt so that they
// apply again.
struct ReelSplitPolicy {
    struct ColumnWidth {
        double minimum = 0;
        double ideal = 0;
        bool operator==(const ColumnWidth&) const = default;
    };

    static constexpr double sidebarMinimum = 220, sidebarIdeal = 260, sidebarMaximum = 600;
    static constexpr double previewMinimum = 280, previewIdeal = 380;
    static constexpr double filtersMinimum = 620;

    // The content column for a split view `width` wide; no maximum.
    static ColumnWidth contentColumn(double width, bool showFilters) {
        return {showFilters ? filtersMinimum : 360.0, std::max(width * 0.5, showFilters ? 800.0 : 360.0)};
    }
    // Showing the filters rebuilds the split view only when the measured column is too narrow for them.
    static bool rebuildsOnShowingFilters(std::optional<double> measuredContentWidth) {
        return measuredContentWidth && *measuredContentWidth + 0.5 < filtersMinimum;
    }
};

} // namespace quillon::app
