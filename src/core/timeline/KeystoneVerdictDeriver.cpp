#include "core/timeline/KeystoneVerdictDeriver.h"

#include "core/common/Rounding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quillon::core {

std::optional<KeystoneVerdict> KeystoneVerdictDeriver::derive(const std::vector<SceneBoundary>& boundaries,
                                                              std::int64_t durationMs,
                                                              std::optional<double> speechCoverage,
                                                              bool isMulticamMember, bool passCompleted,
                                                              const Thresholds& thresholds) {
    if (!passCompleted || durationMs < 1) return std::nullopt;

    const auto cutCount = static_cast<std::int64_t>(boundaries.size());
    const double minutes = static_cast<double>(durationMs) / 60000;
    const double cutsPerMinute = static_cast<double>(cutCount) / minutes;
    const bool speechSufficient = speechCoverage
                                      ? *speechCoverage >= thresholds.minSpeechCoverageForContinuousTake
                                      : thresholds.minSpeechCoverageForContinuousTake <= 0;
    const bool longEnough = durationMs >= thresholds.minDurationMsForContinuousKeystone;

    KeystoneVerdict v;
    if (cutsPerMinute >= thresholds.minCutsPerMinuteForEditedPackage &&
        cutCount >= thresholds.minCutsForEditedPackage) {
        v.subtype = KeystoneSubtype::editedPackage;
        v.standing = KeystoneStanding::keystone;
        const auto minCuts = std::max<std::int64_t>(thresholds.minCutsForEditedPackage, 1);
        v.confidence =
            std::min(0.6 + 0.1 * static_cast<double>(cutCount) / static_cast<double>(minCuts), 0.95);
    } else if (isMulticamMember) {
        v.subtype = KeystoneSubtype::multicamEventItem;
        v.standing = KeystoneStanding::keystone;
        v.confidence = 0.7;
    } else if (!speechSufficient) {
        v.subtype = KeystoneSubtype::continuousTakeUnclassified;
        v.standing = longEnough ? KeystoneStanding::candidate : KeystoneStanding::notKeystone;
        v.confidence = longEnough ? 0.4 : 0.9;
    } else {
        v.subtype = KeystoneSubtype::continuousTake;
        v.standing = longEnough ? KeystoneStanding::keystone : KeystoneStanding::notKeystone;
        v.confidence = longEnough ? (speechCoverage ? std::min(0.5 + 0.4 * *speechCoverage, 0.9) : 0.5) : 0.9;
    }
    v.cutCount = cutCount;
    v.cutsPerMinute = cutsPerMinute;
    v.speechCoverage = speechCoverage;
    v.durationMs = durationMs;
    v.evidence = evidenceLine(cutCount, cutsPerMinute, speechCoverage, durationMs, isMulticamMember);
    return v;
}

std::optional<double>
KeystoneVerdictDeriver::speechCoverage(const std::vector<std::pair<std::int64_t, std::int64_t>>& spans,
                                       std::int64_t durationMs) {
    if (spans.empty() || durationMs <= 0) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> kept;
    kept.reserve(spans.size());
    for (const auto& [a, b] : spans) {
        const std::int64_t start = std::clamp(std::min(a, b), std::int64_t{0}, durationMs);
        const std::int64_t end = std::clamp(std::max(a, b), std::int64_t{0}, durationMs);
        if (start < end) kept.emplace_back(start, end);
    }
    if (kept.empty()) return 0.0;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });

    std::int64_t covered = 0;
    std::int64_t runStart = kept.front().first;
    std::int64_t runEnd = kept.front().second;
    for (std::size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].first > runEnd) {
            covered += runEnd - runStart;
            runStart = kept[i].first;
            runEnd = kept[i].second;
        } else {
            runEnd = std::max(runEnd, kept[i].second);
        }
    }
    covered += runEnd - runStart;
    return std::min(static_cast<double>(covered) / static_cast<double>(durationMs), 1.0);
}

std::string KeystoneVerdictDeriver::evidenceLine(std::int64_t cutCount, double perMinute,
                                                 std::optional<double> speechCoverage,
                                                 std::int64_t durationMs, bool isMulticamMember) {
    std::string line;
    if (cutCount < 1)
        line = "no cuts";
    else
        line = fmt::format("{} cut{} · {:.1f}/min", cutCount, cutCount == 1 ? "" : "s", perMinute);
    if (speechCoverage)
        line += fmt::format(" · {}% speech coverage", detail::roundHalfAwaySaturating(*speechCoverage * 100));
    else
        line += " · no transcript yet";
    if (isMulticamMember) line += " · multicam member";
    line += " · " + formatDuration(durationMs);
    return line;
}

std::string KeystoneVerdictDeriver::formatDuration(std::int64_t ms) {
    const std::int64_t t = std::max<std::int64_t>(ms, 0);
    const std::int64_t s = t / 1000;
    if (t < 3'600'000) return fmt::format("{}:{:02}", (s % 3600) / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", t / 3'600'000, (s % 3600) / 60, s % 60);
}

} // namespace quillon::core
