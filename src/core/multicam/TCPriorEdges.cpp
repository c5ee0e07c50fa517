#include "core/multicam/TCPriorEdges.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace quillon::core {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHalfDayMs = 43'200'000;

struct PoolMember {
    const TCEdgeInput* item = nullptr;
    double agreementRatio = 0;
};

std::int64_t modDay(std::int64_t x) {
    std::int64_t r = x % kDayMs;
    return r < 0 ? r + kDayMs : r;
}

// b - a exactly when it fits; in doubles otherwise.
double difference(std::int64_t b, std::int64_t a) {
    std::int64_t d = 0;
    if (__builtin_sub_overflow(b, a, &d)) return static_cast<double>(b) - static_cast<double>(a);
    return static_cast<double>(d);
}

AlignmentEdge edge(const TCEdgeInput& a, const TCEdgeInput& b, double offsetMs, float confidence) {
    return {a.assetID,
            b.assetID,
            offsetMs,
            0.0,
            confidence,
            std::min(a.durationSeconds, b.durationSeconds),
            AlignmentEdgeKind::tc};
}

void timeOfDayEdges(const std::vector<PoolMember>& pool, double threshold, std::vector<AlignmentEdge>& out) {
    // A pair's confidence is that of the smaller ratio, and the confidence is positive exactly when it is
    // positive for both ratios alone; members that can give no edge are dropped before the pair loop.
    std::vector<const PoolMember*> live;
    for (const auto& m : pool)
        if (TCPriorEdge::confidence(m.agreementRatio, threshold) > 0) live.push_back(&m);
    for (std::size_t i = 0; i + 1 < live.size(); ++i) {
        const TCEdgeInput& a = *live[i]->item;
        const std::int64_t ta = modDay(a.tcStartMs);
        for (std::size_t j = i + 1; j < live.size(); ++j) {
            const TCEdgeInput& b = *live[j]->item;
            if (a.assetID == b.assetID) continue;
            std::int64_t offset = modDay(b.tcStartMs) - ta;
            if (offset > kHalfDayMs) offset -= kDayMs;
            if (offset < -kHalfDayMs) offset += kDayMs;
            const double r = std::min(live[i]->agreementRatio, live[j]->agreementRatio);
            const float confidence = TCPriorEdge::confidence(r, threshold);
            if (!(confidence > 0)) continue;
            out.push_back(edge(a, b, static_cast<double>(offset), confidence));
        }
    }
}

void eventClockEdges(const std::vector<PoolMember>& group, std::vector<AlignmentEdge>& out) {
    for (std::size_t i = 0; i + 1 < group.size(); ++i)
        for (std::size_t j = i + 1; j < group.size(); ++j) {
            const TCEdgeInput& a = *group[i].item;
            const TCEdgeInput& b = *group[j].item;
            if (a.assetID == b.assetID) continue;
            out.push_back(
                edge(a, b, difference(b.tcStartMs, a.tcStartMs), TCPriorEdge::eventClockConfidence));
        }
}

} // namespace

float TCPriorEdge::confidence(double r, double h) {
    if (h >= 1) return r >= 1 ? ceilingConfidence : 0.0f;
    if (!(r > h)) return 0.0f;
    double u = (r - h) / (1 - h);
    if (std::isnan(u)) return 0.0f;
    u = std::clamp(u, 0.0, 1.0);
    return floorConfidence + static_cast<float>(u) * (ceilingConfidence - floorConfidence);
}

std::vector<AlignmentEdge> TCPriorEdges::build(const std::vector<TCEdgeInput>& inputs, double tolerance,
                                               double agreementThreshold) {
    std::map<std::string_view, std::vector<const TCEdgeInput*>> byDevice;
    for (const auto& input : inputs)
        byDevice[input.deviceKey].push_back(&input);

    std::vector<PoolMember> timeOfDay;
    std::vector<std::vector<PoolMember>> eventClockGroups;
    for (const auto& [device, items] : byDevice) {
        std::vector<TCSample> samples;
        samples.reserve(items.size());
        for (const auto* item : items)
            samples.push_back({item->tcStartMs, item->captureDate, item->durationSeconds});
        const auto c = TCClassifier::classifyWithStrength(samples, tolerance, agreementThreshold);
        if (c.tcClass == TCClass::timeOfDay) {
            for (const auto* item : items)
                timeOfDay.push_back({item, c.agreementRatio});
        } else if (c.tcClass == TCClass::eventClock && items.size() >= 2) {
            auto& group = eventClockGroups.emplace_back();
            for (const auto* item : items)
                group.push_back({item, c.agreementRatio});
        }
    }

    std::vector<AlignmentEdge> edges;
    timeOfDayEdges(timeOfDay, agreementThreshold, edges);
    for (const auto& group : eventClockGroups)
        eventClockEdges(group, edges);
    return edges;
}

} // namespace quillon::core
