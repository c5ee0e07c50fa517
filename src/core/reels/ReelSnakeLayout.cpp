#include "core/reels/ReelSnakeLayout.h"

#include "core/common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

namespace {

double nonNegative(double v) {
    return v > 0 ? v : 0;
}

} // namespace

ReelSnakeLayout::ReelSnakeLayout(std::int64_t totalMs, double pxPerSecond, double rowWidth, double rowHeight,
                                 double rowGap)
    : rowWidth_(nonNegative(rowWidth)), rowHeight_(nonNegative(rowHeight)), rowGap_(nonNegative(rowGap)),
      totalMs_(std::max<std::int64_t>(totalMs, 0)), pxPerSecond_(nonNegative(pxPerSecond)) {
    if (!(totalMs_ > 0 && pxPerSecond_ > 0 && rowWidth_ > 0)) return;
    const double span = std::floor(rowWidth_ / pxPerSecond_ * 1000);
    // A span beyond the reel is one row.
    const std::int64_t m = span >= static_cast<double>(totalMs_)
                               ? totalMs_
                               : std::max<std::int64_t>(static_cast<std::int64_t>(span), 1);
    rows_.reserve(static_cast<std::size_t>((totalMs_ - 1) / m + 1));
    std::int64_t start = 0;
    for (std::int64_t i = 0; start < totalMs_; ++i) {
        const std::int64_t end = m > totalMs_ - start ? totalMs_ : start + m;
        rows_.push_back({i, start, end, (rowHeight_ + rowGap_) * static_cast<double>(i)});
        start = end;
    }
}

double ReelSnakeLayout::totalHeight() const {
    if (rows_.empty()) return 0;
    const auto n = static_cast<double>(rows_.size());
    return rowHeight_ * n + rowGap_ * (n - 1);
}

std::optional<std::int64_t> ReelSnakeLayout::rowIndex(std::int64_t atMs) const {
    if (rows_.empty() || atMs < 0 || atMs >= totalMs_) return std::nullopt;
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), atMs,
                                     [](std::int64_t t, const Row& r) { return t < r.startMs; });
    return (it - 1)->index;
}

std::optional<Point> ReelSnakeLayout::point(std::int64_t atMs) const {
    const auto index = rowIndex(atMs);
    if (!index || !(pxPerSecond_ > 0)) return std::nullopt;
    const Row& row = rows_[static_cast<std::size_t>(*index)];
    return Point{pxPerSecond_ * static_cast<double>(atMs - row.startMs) / 1000, row.yOffset + rowHeight_ / 2};
}

std::optional<std::int64_t> ReelSnakeLayout::reelMs(Point at) const {
    if (rows_.empty() || !(pxPerSecond_ > 0)) return std::nullopt;
    const double pitch = rowHeight_ + rowGap_;
    const double rowFloat = pitch > 0 ? std::floor(at.y / pitch) : 0.0;
    const double last = static_cast<double>(rows_.size() - 1);
    const double clampedRow = std::isnan(rowFloat) ? 0.0 : std::clamp(rowFloat, 0.0, last);
    const Row& row = rows_[static_cast<std::size_t>(clampedRow)];
    const double x = std::isnan(at.x) ? 0.0 : std::clamp(at.x, 0.0, rowWidth_);
    const std::int64_t offset = detail::roundHalfAwaySaturating(x / pxPerSecond_ * 1000);
    const std::int64_t t = offset > row.endMs - row.startMs ? row.endMs : row.startMs + offset;
    return std::clamp(t, row.startMs, row.endMs - 1);
}

std::optional<Rect> ReelSnakeLayout::grabStripRect(std::int64_t atMs, double stripWidth) const {
    const auto p = point(atMs);
    if (!p) return std::nullopt;
    return Rect{p->x - stripWidth / 2, p->y - rowHeight_ / 2, stripWidth, rowHeight_};
}

std::vector<ReelSnakeLayout::ClipSlice> ReelSnakeLayout::slices(const Row& row, const ReelMap& map) const {
    std::vector<ClipSlice> out;
    if (!(pxPerSecond_ > 0) || map.isEmpty()) return out;
    const auto& entries = map.entries();
    auto it = std::upper_bound(entries.begin(), entries.end(), row.startMs,
                               [](std::int64_t t, const ReelMap::Entry& e) { return t < e.startOffsetMs; });
    if (it != entries.begin()) --it;
    for (; it != entries.end() && it->startOffsetMs < row.endMs; ++it) {
        const std::int64_t lo = std::max(row.startMs, it->startOffsetMs);
        const std::int64_t hi = std::min(row.endMs, it->startOffsetMs + it->durationMs);
        if (!(lo < hi)) continue;
        out.push_back({it->assetID, lo - it->startOffsetMs, hi - it->startOffsetMs,
                       pxPerSecond_ * static_cast<double>(lo - row.startMs) / 1000,
                       pxPerSecond_ * static_cast<double>(hi - lo) / 1000});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ClipSlice& a, const ClipSlice& b) { return a.originX < b.originX; });
    return out;
}

std::vector<ReelSnakeRailMapping::ClippedRange>
ReelSnakeRailMapping::ranges(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                             std::int64_t windowStartMs, std::int64_t windowEndMs) {
    std::vector<ClippedRange> out;
    if (!(windowStartMs < windowEndMs)) return out;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::int64_t c = std::max(ranges[i].first, windowStartMs);
        const std::int64_t e = std::min(ranges[i].second, windowEndMs);
        if (c < e) out.push_back({i, c - windowStartMs, e - windowStartMs});
    }
    return out;
}

std::vector<ReelSnakeRailMapping::ClippedPoint>
ReelSnakeRailMapping::points(const std::vector<std::int64_t>& points, std::int64_t windowStartMs,
                             std::int64_t windowEndMs) {
    std::vector<ClippedPoint> out;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (windowStartMs <= points[i] && points[i] < windowEndMs)
            out.push_back({i, points[i] - windowStartMs});
    return out;
}

} // namespace quillon::core
