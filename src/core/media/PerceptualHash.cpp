#include "core/media/PerceptualHash.h"

#include "core/media/ffmpeg/FFmpegOwners.h"
#include "core/media/ffmpeg/FirstPicture.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace quillon::core {

namespace {

constexpr int kWidth = 9;
constexpr int kHeight = 8;
constexpr std::size_t kMaxSide = 1 << 16;

// Scales a picture to 9 x 8 grey, full range, averaging the source area behind each pixel.
// The old full-range ("J") formats are their plain counterparts with full-range samples.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat format, bool& fullRange) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

std::optional<std::array<std::uint8_t, kWidth * kHeight>> scaleToGray(const std::uint8_t* const* planes,
                                                                      const int* strides, int width,
                                                                      int height, AVPixelFormat format,
                                                                      bool fullRange = false) {
    if (width <= 0 || height <= 0) return std::nullopt;
    format = withoutFullRangeAlias(format, fullRange);
    SwsContextPtr sws(sws_getContext(width, height, format, kWidth, kHeight, AV_PIX_FMT_GRAY8, SWS_AREA,
                                     nullptr, nullptr, nullptr));
    if (!sws) return std::nullopt;
    int* invTable = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(sws.get(), &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3;
        if (yuv) srcRange = fullRange ? 1 : 0;
        sws_setColorspaceDetails(sws.get(), invTable, srcRange, table, 1, brightness, contrast, saturation);
    }
    // Rows padded well beyond 9 bytes: the scaler may write whole vectors.
    constexpr int kStride = 64;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kStride) * (kHeight + 1), 0);
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {kStride, 0, 0, 0};
    if (sws_scale(sws.get(), planes, strides, 0, height, dst, dstStrides) != kHeight) return std::nullopt;
    std::array<std::uint8_t, kWidth * kHeight> grey{};
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c)
            grey[static_cast<std::size_t>(r * kWidth + c)] = out[static_cast<std::size_t>(r * kStride + c)];
    return grey;
}

// A transparent pixel counts as black: the picture is drawn over a black ground, as onto a fresh
// grey bitmap. The rows are copied into a padded buffer, so the scaler never reads past the caller's
// bytes.
std::optional<std::uint64_t> hashRgba(const std::uint8_t* pixels, std::size_t bytesPerRow, int width,
                                      int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t stride = (rowBytes + 63) / 64 * 64;
    std::vector<std::uint8_t> flat(stride * static_cast<std::size_t>(height) + 64, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * bytesPerRow;
        std::uint8_t* dst = flat.data() + static_cast<std::size_t>(y) * stride;
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            const unsigned a = src[x + 3];
            for (std::size_t k = 0; k < 3; ++k)
                dst[x + k] = a == 255 ? src[x + k] : static_cast<std::uint8_t>((src[x + k] * a + 127) / 255);
            dst[x + 3] = 255;
        }
    }
    const std::uint8_t* planes[4] = {flat.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    auto grey = scaleToGray(planes, strides, width, height, AV_PIX_FMT_RGB0);
    if (!grey) return std::nullopt;
    return PerceptualHash::dHash(*grey);
}

} // namespace

std::optional<std::uint64_t> PerceptualHash::compute(const std::filesystem::path& imageAt) {
    struct stat st {};
    // Only regular files: opening a pipe or a device could block.
    if (::stat(imageAt.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FramePtr frame = decodeFirstPicture(imageAt);
    if (!frame || frame->width <= 0 || frame->height <= 0) return std::nullopt;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc) return std::nullopt;
    if (!(desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        auto grey = scaleToGray(frame->data, frame->linesize, frame->width, frame->height, format,
                                frame->color_range == AVCOL_RANGE_JPEG);
        if (!grey) return std::nullopt;
        return dHash(*grey);
    }
    // With transparency: to RGBA first, so transparent parts count as black.
    SwsContextPtr sws(sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                                     AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws) return std::nullopt;
    const std::size_t stride = (static_cast<std::size_t>(frame->width) * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> rgba(stride * static_cast<std::size_t>(frame->height) + 64);
    std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStrides) !=
        frame->height)
        return std::nullopt;
    return hashRgba(rgba.data(), stride, frame->width, frame->height);
}

std::optional<std::uint64_t> PerceptualHash::compute(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    if (image.bytesPerRow < width * 4 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    // The last row needs only its own pixels; every earlier row a whole stride.
    const std::size_t lastRow = width * 4;
    if (image.pixels.size() < lastRow) return std::nullopt;
    if (height > 1 && (image.pixels.size() - lastRow) / (height - 1) < image.bytesPerRow) return std::nullopt;
    return hashRgba(image.pixels.data(), image.bytesPerRow, image.width, image.height);
}

std::uint64_t PerceptualHash::dHash(std::span<const std::uint8_t> grayscale9x8) {
    auto at = [&](std::size_t i) -> std::uint8_t { return i < grayscale9x8.size() ? grayscale9x8[i] : 0; };
    std::uint64_t hash = 0;
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 8; ++c)
            if (at(r * 9 + c) > at(r * 9 + c + 1)) hash |= std::uint64_t{1} << (r * 8 + c);
    return hash;
}

int PerceptualHash::hamming(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}

double PerceptualHash::similarity(std::uint64_t a, std::uint64_t b) {
    return 1.0 - static_cast<double>(hamming(a, b)) / 64.0;
}

} // namespace quillon::core
