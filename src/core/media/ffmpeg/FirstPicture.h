#pragma once

#include "core/media/ffmpeg/FFmpegOwners.h"

#include <filesystem>

// Include only in .cpp files of core/media.
namespace quillon::core {

// The first decoded picture of the best video stream of a local file (an image file is one picture);
// null when the file cannot be opened or decoded. Reads only the file itself: no other protocol and no
// numbered-sequence expansion of its name.
FramePtr decodeFirstPicture(const std::filesystem::path& file);

} // namespace quillon::core
