#pragma once

#include "core/media/LogMetadataVerdict.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillon::core {

// What a clip's container colour metadata says about its encoding, before any pixel is examined. Pure.
struct LogMetadataGate {
    // The facts a clip's metadata gives; each absent when its source is.
    struct Facts {
        std::optional<std::string> colorSpace = std::nullopt;
        std::optional<std::string> codec = std::nullopt;
        std::optional<std::string> fileName = std::nullopt;
        std::optional<std::string> transfer = std::nullopt;
        std::optional<std::string> primaries = std::nullopt;
        std::optional<std::string> cameraMake = std::nullopt;
        std::optional<std::int64_t> bitDepth = std::nullopt;
        std::optional<std::string> colorRange = std::nullopt;        // "tv" for limited range
        std::map<std::string, std::string> extraTags{}; // the container's and camera's free-form tags
    };

    static LogMetadataVerdict verdict(const Facts& facts);
};

} // namespace quillon::core
