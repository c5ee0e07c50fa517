#include "core/timeline/SegmentBoundaryDrag.h"

#include <algorithm>
#include <map>

namespace quillon::core {

bool SegmentBoundaryDrag::Handle::hasIn() const {
    return std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return e.isIn; });
}

bool SegmentBoundaryDrag::Handle::hasOut() const {
    return std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return !e.isIn; });
}

std::vector<SegmentBoundaryDrag::Handle> SegmentBoundaryDrag::handles(const std::vector<Segment>& segments) {
    std::map<std::int64_t, std::vector<Edge>> byTime;
    for (const auto& s : segments) {
        if (!(s.tInMs < s.tOutMs)) continue;
        byTime[s.tInMs].push_back({s.id, true});
        byTime[s.tOutMs].push_back({s.id, false});
    }
    std::vector<Handle> out;
    out.reserve(byTime.size());
    for (auto& [t, edges] : byTime)
        out.push_back({t, std::move(edges)});
    return out;
}

std::vector<std::int64_t> SegmentBoundaryDrag::snapCandidates(const std::vector<std::int64_t>& times,
                                                              std::int64_t excludingGrabMs) {
    std::vector<std::int64_t> out;
    std::copy_if(times.begin(), times.end(), std::back_inserter(out),
                 [&](std::int64_t t) { return t != excludingGrabMs; });
    return out;
}

bool SegmentBoundaryDrag::isOutsideCancelZone(double y, double height, double margin) {
    return y > height + margin || y < -margin;
}

std::optional<SegmentBoundaryDrag::Session>
SegmentBoundaryDrag::Session::begin(const Handle& handle, const std::vector<Segment>& segments,
                                    std::int64_t durationMs) {
    if (durationMs < 1 || handle.edges.empty()) return std::nullopt;
    std::int64_t lower = 0;
    std::int64_t upper = durationMs;
    for (const auto& edge : handle.edges) {
        const auto it = std::find_if(segments.begin(), segments.end(),
                                     [&](const Segment& s) { return s.id == edge.segmentID; });
        if (it == segments.end()) return std::nullopt;
        // Saturating: a segment at the very ends of the range cannot overflow the bound.
        if (edge.isIn) {
            if (it->tOutMs > INT64_MIN)
                upper = std::min(upper, it->tOutMs - 1);
            else
                return std::nullopt;
        } else {
            if (it->tInMs < INT64_MAX)
                lower = std::max(lower, it->tInMs + 1);
            else
                return std::nullopt;
        }
    }
    if (upper < lower) return std::nullopt;
    return Session{handle.tMs, handle.edges, lower, upper, false};
}

std::int64_t SegmentBoundaryDrag::Session::resolved(std::int64_t rawMs) const {
    return std::clamp(rawMs, clampLower, clampUpper);
}

std::vector<SegmentBoundaryDrag::Session::Update>
SegmentBoundaryDrag::Session::updates(std::int64_t finalMs) const {
    std::vector<Update> out;
    if (isCancelled) return out;
    const std::int64_t t = resolved(finalMs);
    out.reserve(edges.size());
    for (const auto& e : edges)
        out.push_back({e.segmentID, e.isIn, t});
    return out;
}

} // namespace quillon::core
