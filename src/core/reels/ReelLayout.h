#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// How a reel shows its clips: a stack of per-clip strips, or one continuous string-out.
enum class ReelLayout { strips, stringOut };

inline constexpr std::array<ReelLayout, 2> kAllReelLayouts{ReelLayout::strips, ReelLayout::stringOut};
inline constexpr std::string_view kReelLayoutPersistenceKey = "Quillon.reelLayout";

std::string_view toString(ReelLayout layout); // "strips", "stringOut"
std::string_view label(ReelLayout layout);    // "Strips", "String-Out"
// stringOut only for exactly "stringOut"; strips otherwise, including an absent value.
ReelLayout reelLayoutFromPersisted(std::optional<std::string_view> persisted);

// Row heights of the reel, in points.
struct ReelScale {
    static constexpr double minRowHeight = 60;
    static constexpr double maxRowHeight = 200;
    static constexpr double defaultRowHeight = 100;
    static constexpr double rowHeightToPixelsPerSecondRatio = 5;

    // Row height / 5, at least 1: default rows show 20 points per second of media.
    static double pixelsPerSecond(double rowHeight);
};

} // namespace quillon::core
