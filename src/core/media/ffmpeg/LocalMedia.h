#pragma once

#include "core/media/ffmpeg/FFmpegOwners.h"

#include <filesystem>
#include <string>

// Include only in .cpp files of core/media.
namespace quillon::core {

// Opens a local file by path (only the file itself: no other protocol, no image-sequence expansion of
// its name) and reads its stream headers. Null when either step fails; `error` then holds FFmpeg's code.
FormatContextPtr openLocalMedia(const std::filesystem::path& file, int* error = nullptr);

// FFmpeg's text for one of its error codes.
std::string ffmpegErrorText(int code);

} // namespace quillon::core
