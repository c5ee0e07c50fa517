#pragma once

#include "core/timeline/KeystoneVerdict.h"
#include "core/timeline/SceneBoundary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// The deriver's thresholds; the sweep passes the defaults.
struct KeystoneThresholds {
    std::int64_t minCutsForEditedPackage = 4;
    double minCutsPerMinuteForEditedPackage = 1.0;
    double minSpeechCoverageForContinuousTake = 0.25;
    std::int64_t minDurationMsForContinuousKeystone = 300000;

    bool operator==(const KeystoneThresholds&) const = default;
};

// Turns the sweep's measurements of one clip into a keystone verdict.
struct KeystoneVerdictDeriver {
    using Thresholds = KeystoneThresholds;

    // No verdict unless the detection pass completed and the duration is at least 1 ms. Only the number
    // of boundaries is used.
    static std::optional<KeystoneVerdict> derive(const std::vector<SceneBoundary>& boundaries,
                                                 std::int64_t durationMs,
                                                 std::optional<double> speechCoverage, bool isMulticamMember,
                                                 bool passCompleted, const Thresholds& thresholds = {});
    // The merged share of the duration covered by (start, end) spans; spans are turned round and clamped
    // to the clip. Absent for no spans or a non-positive duration.
    static std::optional<double>
    speechCoverage(const std::vector<std::pair<std::int64_t, std::int64_t>>& spans, std::int64_t durationMs);
    // "12 cuts · 2.4/min · no transcript yet · 5:00".
    static std::string evidenceLine(std::int64_t cutCount, double perMinute,
                                    std::optional<double> speechCoverage, std::int64_t durationMs,
                                    bool isMulticamMember);
    // "m:ss" below an hour, "h:mm:ss" from an hour on; negative times show as 0:00.
    static std::string formatDuration(std::int64_t ms);
};

} // namespace quillon::core
