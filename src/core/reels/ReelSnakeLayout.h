#pragma once

#include "core/common/AssetID.h"
#include "core/common/Rect.h"
#include "core/reels/ReelMap.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::core {

// The string-out reel wrapped into rows like lines of text: each row shows a fixed span of reel time at
// a fixed scale.
class ReelSnakeLayout {
public:
    struct Row {
        std::int64_t index = 0;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0; // exclusive
        double yOffset = 0;     // top of the row
        bool operator==(const Row&) const = default;
    };

    // The part of one clip shown on one row.
    struct ClipSlice {
        AssetID assetID;
        std::int64_t localStartMs = 0;
        std::int64_t localEndMs = 0;
        double originX = 0;
        double width = 0;
        bool operator==(const ClipSlice&) const = default;
    };

    ReelSnakeLayout() = default;
    // No rows unless total, scale and row width are positive. Each row spans floor(rowWidth / pxPerSecond
    // × 1000) ms, at least 1; only the last row may be short. Negative arguments are stored as 0.
    ReelSnakeLayout(std::int64_t totalMs, double pxPerSecond, double rowWidth, double rowHeight,
                    double rowGap);

    const std::vector<Row>& rows() const { return rows_; }
    double rowWidth() const { return rowWidth_; }
    double rowHeight() const { return rowHeight_; }
    double rowGap() const { return rowGap_; }
    std::int64_t totalMs() const { return totalMs_; }
    double pxPerSecond() const { return pxPerSecond_; }
    bool isEmpty() const { return rows_.empty(); }
    double totalHeight() const;

    std::optional<std::int64_t> rowIndex(std::int64_t atMs) const;
    // The point on the row's vertical middle.
    std::optional<Point> point(std::int64_t atMs) const;
    // The reel time under a point; points beyond the rows map to the first or last row.
    std::optional<std::int64_t> reelMs(Point at) const;
    // The playhead's drag handle: stripWidth × rowHeight centred on point(atMs).
    std::optional<Rect> grabStripRect(std::int64_t atMs, double stripWidth) const;
    // The clips a row shows, by originX.
    std::vector<ClipSlice> slices(const Row& row, const ReelMap& map) const;

    bool operator==(const ReelSnakeLayout&) const = default;

private:
    std::vector<Row> rows_;
    double rowWidth_ = 0;
    double rowHeight_ = 0;
    double rowGap_ = 0;
    std::int64_t totalMs_ = 0;
    double pxPerSecond_ = 0;
};

// Clip-local marks clipped to the part of a clip one slice shows.
struct ReelSnakeRailMapping {
    struct ClippedRange {
        std::size_t index = 0; // position in the input list
        std::int64_t localFromMs = 0;
        std::int64_t localToMs = 0;
        bool operator==(const ClippedRange&) const = default;
    };
    struct ClippedPoint {
        std::size_t index = 0;
        std::int64_t localMs = 0;
        bool operator==(const ClippedPoint&) const = default;
    };

    // Times relative to the window start; empty when the window is empty. Input order is kept.
    static std::vector<ClippedRange> ranges(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                                            std::int64_t windowStartMs, std::int64_t windowEndMs);
    static std::vector<ClippedPoint> points(const std::vector<std::int64_t>& points,
                                            std::int64_t windowStartMs, std::int64_t windowEndMs);
};

} // namespace quillon::core
