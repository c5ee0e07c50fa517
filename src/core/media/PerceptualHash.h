#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quillon::core {

// A 64-bit difference hash (dHash) of a picture: the picture is scaled, aspect ratio ignored, to
// 9 x 8 grey and each bit tells whether a pixel is brighter than its right-hand neighbour. Hashes are
// comparable among hashes made by this implementation.
struct PerceptualHash {
    // A decoded picture: 8-bit RGBA rows, top row first.
    struct RgbaImage {
        int width = 0;
        int height = 0;
        std::size_t bytesPerRow = 0;
        std::span<const std::uint8_t> pixels;
    };

    // The first picture of an image file; empty when it cannot be read or decoded.
    static std::optional<std::uint64_t> compute(const std::filesystem::path& imageAt);
    // Empty when the picture is empty or its rows do not fit its pixel bytes.
    static std::optional<std::uint64_t> compute(const RgbaImage& image);

    // Bit r * 8 + c (bit 0 least significant) is set when grey(r, c) > grey(r, c + 1). Values beyond
    // the 72nd are ignored; missing values count as 0.
    static std::uint64_t dHash(std::span<const std::uint8_t> grayscale9x8);

    static int hamming(std::uint64_t a, std::uint64_t b);
    // 1 - hamming / 64: 1.0 for identical hashes, 0.0 when every bit differs.
    static double similarity(std::uint64_t a, std::uint64_t b);
};

} // namespace quillon::core
