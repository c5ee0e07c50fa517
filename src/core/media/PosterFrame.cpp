#include "core/media/PosterFrame.h"

#include "core/media/ffmpeg/FFmpegOwners.h"
#include "core/media/ffmpeg/FirstPicture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace quillon::core {

std::optional<PosterFrame> PosterFrame::grab(const std::filesystem::path& file, int maxSide) {
    if (maxSide < 1) return std::nullopt;
    struct stat st {};
    // Only regular files: opening a pipe or a device could block.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FramePtr frame = decodeFirstPicture(file);
    if (!frame || frame->width <= 0 || frame->height <= 0) return std::nullopt;
    const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(frame->width, frame->height));
    PosterFrame poster;
    poster.width = std::max(1, static_cast<int>(std::lround(frame->width * scale)));
    poster.height = std::max(1, static_cast<int>(std::lround(frame->height * scale)));
    SwsContextPtr sws(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                     poster.width, poster.height, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr,
                                     nullptr));
    if (!sws) return std::nullopt;
    const int stride = poster.width * 4;
    poster.rgba.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(poster.height));
    std::uint8_t* dst[4] = {poster.rgba.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {stride, 0, 0, 0};
    if (sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStrides) != poster.height)
        return std::nullopt;
    return poster;
}

} // namespace quillon::core
