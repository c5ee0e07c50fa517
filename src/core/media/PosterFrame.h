#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillon::core {

// A small picture of a media file: its first decoded picture scaled to fit a square of `maxSide`
// pixels, aspect ratio kept, as 8-bit RGBA rows of `width` * 4 bytes, top row first.
struct PosterFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Empty when the file is not a regular file, cannot be decoded or `maxSide` is below 1. Blocking.
    static std::optional<PosterFrame> grab(const std::filesystem::path& file, int maxSide);
};

} // namespace quillon::core
