#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Scene detection with ffmpeg's scene-change filter. For now: the version of the ffmpeg build, which the
// parameter token of every run carries.
struct SceneDetector {
    // The version word of the ffmpeg that BundledTools finds; "unknown" on any problem. Runs ffmpeg
    // (at most 10 s): call it off the main thread.
    static std::string ffmpegVersion();
    static std::string ffmpegVersion(const std::optional<std::filesystem::path>& ffmpeg);
    // The third word of the first line when that line starts "ffmpeg version"; else "unknown".
    static std::string versionWord(std::string_view versionOutput);
};

} // namespace quillon::core
