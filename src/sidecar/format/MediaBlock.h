#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::sidecar {

// What a sidecar knows of the media file it sits beside.
struct MediaBlock {
    std::string filename; // last path component, extension included
    std::string type;     // raw text of the media kind: "video", "image", "rawImage", "audio"
    std::optional<std::string> codec;
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> fps;
    std::optional<std::string> colorSpace;
    std::optional<std::string> logFormat; // raw text of the log curve
    std::optional<std::string> hashXXH3;
    // The file state for which contentKey was computed; written only together with it.
    std::optional<std::int64_t> sizeBytes;
    std::optional<double> modifiedAt; // Unix seconds, fraction kept
    std::optional<std::string> contentKey;

    bool operator==(const MediaBlock&) const = default;
};

void to_json(nlohmann::json& j, const MediaBlock& media);
// Strict: "filename" and "type" are required and every key must have its type (DecodingError).
void from_json(const nlohmann::json& j, MediaBlock& media);

} // namespace quillon::sidecar
