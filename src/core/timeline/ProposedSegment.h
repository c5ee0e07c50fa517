#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One useful time range an AI model proposed for a clip, after lenient decoding.
struct ProposedSegment {
    std::int64_t tInMs = 0;                   // 0 or more after decoding
    std::int64_t tOutMs = 0;                  // greater than tInMs after decoding
    std::optional<double> confidence;         // 0...1; absent when the model did not state it
    std::optional<double> boundaryConfidence; // 0...1; absent when not stated
    std::optional<std::string> why;           // trimmed, never empty
    std::map<std::string, std::vector<std::string>> attributes; // palette field key (or slug) -> values

    // The same UUID-shaped id for the same asset and span on every machine and in every run:
    // SHA-256 of "quillon/ai-segment/v1|<asset>|<in>|<out>", first 16 bytes, version nibble 8 and
    // the RFC 9562 variant, 8-4-4-4-12 lower-case hex.
    static std::string stableID(const AssetID& assetID, std::int64_t tInMs, std::int64_t tOutMs);

    bool operator==(const ProposedSegment&) const = default;
};

} // namespace quillon::core
