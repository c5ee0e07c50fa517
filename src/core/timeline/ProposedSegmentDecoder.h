#pragma once

#include "core/timeline/ProposedSegment.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Lenient decoding of the useful time ranges in a model's reply. It never fails and never invents a
// claim: every dropped, clamped or ignored value leaves a note in `skipped`.
struct ProposedSegmentDecoder {
    struct Outcome {
        std::vector<ProposedSegment> proposals;         // sorted by in-point, then out-point (stable)
        std::optional<std::string> sourceKey;           // the reply key whose list was decoded
        std::vector<std::string> skipped;               // notes, in the order met
        std::vector<std::string> unmappedAttributeKeys; // slugs (and "tags"), sorted, no repeats
        std::vector<std::string> emptyKeys;             // range keys present with an empty list

        bool isEmpty() const { return proposals.empty(); }
        bool operator==(const Outcome&) const = default;
    };

    // In order of preference.
    static constexpr std::array<std::string_view, 3> usefulRangeKeys{"segments", "useful_ranges", "useful"};
    static constexpr std::array<std::string_view, 2> otherRangeKeys{"other_ranges", "other"};
    static constexpr std::string_view unaxisedAttributeKey = "tags";

    // `reply` is the whole parsed reply object (null stands for an absent value). Attribute keys map onto
    // the palette's field keys by their slug.
    static Outcome decode(const nlohmann::json& reply, const std::vector<std::string>& paletteFieldKeys);
    // Parses the bytes first; bytes that are not a JSON object or array give the empty outcome.
    static Outcome decodeData(std::string_view bytes, const std::vector<std::string>& paletteFieldKeys);
};

} // namespace quillon::core
