#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One frame shown to a vision-language model: its time in the clip and where it came from.
struct SampledFrameRecord {
    static constexpr std::string_view sourceInitial = "initial";
    static constexpr std::string_view sourceMore = "more";

    std::int64_t tMs = 0;
    std::string src;

    bool operator==(const SampledFrameRecord&) const = default;

    // A compact JSON array of {"t": ms, "src": text}; "[]" for an empty list.
    static std::string encodeList(const std::vector<SampledFrameRecord>& frames);
    // The list stored by encodeList, taken whole or not at all: absent, empty or undecodable text (an
    // element without an integer "t" or a string "src") gives an empty list.
    static std::vector<SampledFrameRecord> decodeList(const std::optional<std::string>& text);
};

} // namespace quillon::core
