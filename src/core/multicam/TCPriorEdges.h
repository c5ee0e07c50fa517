#pragma once

#include "core/multicam/AlignmentEdge.h"
#include "core/multicam/TCClassifier.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One clip with a start timecode, as edge building sees it.
struct TCEdgeInput {
    std::string assetID;
    std::int64_t tcStartMs = 0;
    std::optional<std::chrono::system_clock::time_point> captureDate;
    double durationSeconds = 0;
    std::string deviceKey;

    bool operator==(const TCEdgeInput&) const = default;
};

// Confidence of a timecode edge.
struct TCPriorEdge {
    static constexpr float floorConfidence = 0.35f;
    static constexpr float ceilingConfidence = 0.9f;
    static constexpr float eventClockConfidence = 0.35f;

    // 0 means no edge: the ratio must be above the threshold (at threshold 1 or more, a ratio of 1 gives
    // the ceiling). Rises from the floor just above the threshold to the ceiling at a ratio of 1.
    static float confidence(double agreementRatio, double agreementThreshold);
};

// Timecode alignment edges of a candidate group's clips.
struct TCPriorEdges {
    // Devices are visited in device-key order (byte order), each device's clips in input order, so the
    // same clips give the same edges on every run. Time-of-day devices pool together; an event-clock
    // device relates only its own clips. Every edge is of kind "tc".
    static std::vector<AlignmentEdge>
    build(const std::vector<TCEdgeInput>& inputs, double tolerance = TCClassifier::defaultTolerance,
          double agreementThreshold = TCClassifier::defaultAgreementThreshold);
};

} // namespace quillon::core
