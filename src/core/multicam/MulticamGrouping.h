#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One clip's capture facts for multicam work.
struct CandidateAssetInfo {
    std::string assetID;
    std::optional<std::chrono::system_clock::time_point> captureDate;
    double durationSeconds = 0; // 0 when unknown
    std::optional<std::int64_t> tcStartMs;
    std::optional<double> tcRate; // carried for callers; grouping does not use it
    std::string deviceKey;

    bool operator==(const CandidateAssetInfo&) const = default;
};

// Clips whose recording windows overlap (after widening by the tolerance): they may show one moment.
struct CandidateGroup {
    std::string id;                                    // groupID of the sorted member list
    std::vector<std::string> memberAssetIDs;           // sorted by text; at least two
    std::chrono::system_clock::time_point windowStart; // earliest capture date
    std::chrono::system_clock::time_point windowEnd;   // latest capture date plus duration (no tolerance)

    bool operator==(const CandidateGroup&) const = default;
};

// Keys are the field names; dates are Unix seconds. All four keys are required (DecodingError).
void to_json(nlohmann::json& j, const CandidateGroup& group);
void from_json(const nlohmann::json& j, CandidateGroup& group);

// Candidate grouping from capture times alone; the device key plays no part.
struct MulticamGrouping {
    static constexpr double defaultCaptureToleranceSeconds = 60.0;

    // Records with a capture date and a positive duration are joined when their widened windows overlap
    // (touching counts), transitively. Groups come ordered by windowStart. Runs in O(n log n) by sorting
    // the windows and sweeping; the result equals the all-pairs definition.
    static std::vector<CandidateGroup>
    candidateGroups(const std::vector<CandidateAssetInfo>& assets,
                    double captureToleranceSeconds = defaultCaptureToleranceSeconds);
    // 64-bit FNV-1a of the identities joined by NUL, as 16 lower-case hex digits.
    static std::string groupID(const std::vector<std::string>& assetIDs);

    // The all-pairs definition itself (every pair tested, merged through a disjoint-set forest); the
    // reference for the sweep, and what candidateGroups uses when a window can be inverted (a negative
    // or non-finite tolerance).
    static std::vector<CandidateGroup> candidateGroupsPairwise(const std::vector<CandidateAssetInfo>& assets,
                                                               double captureToleranceSeconds);
};

} // namespace quillon::core
