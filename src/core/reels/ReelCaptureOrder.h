#pragma once

#include "core/common/AssetID.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// The order in which a reel lays its clips.
struct ReelCaptureOrder {
    struct ClipInfo {
        AssetID assetID;
        std::optional<std::chrono::system_clock::time_point> captureDate;
        std::optional<std::int64_t> timecodeMs; // starting timecode
        std::string filename;
        std::int64_t durationMs = 0;
        bool operator==(const ClipInfo&) const = default;
    };

    // Stable: dated clips first by date, then clips with timecode by timecode, then file names in
    // natural order, then asset ids. Keeps only (asset id, duration).
    static std::vector<std::pair<AssetID, std::int64_t>> order(std::vector<ClipInfo> clips);
};

} // namespace quillon::core
