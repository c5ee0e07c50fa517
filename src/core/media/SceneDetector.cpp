#include "core/media/SceneDetector.h"

#include "core/platform/BundledTools.h"
#include "core/platform/ProcessRunner.h"

#include <vector>

namespace quillon::core {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto at = text.find(separator);
        if (at != 0) out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return out;
}

} // namespace

std::string SceneDetector::ffmpegVersion() { return ffmpegVersion(BundledTools::ffmpegPath()); }

std::string SceneDetector::ffmpegVersion(const std::optional<std::filesystem::path>& ffmpeg) {
    if (!ffmpeg) return "unknown";
    try {
        const auto result = ProcessRunner::run(*ffmpeg, {"-version"}, ProcessRunner::DeadlineSeconds{10}, 2.0);
        return versionWord(result.stdoutText());
    } catch (const std::exception&) {
        return "unknown";
    }
}

std::string SceneDetector::versionWord(std::string_view versionOutput) {
    const auto lines = split(versionOutput, '\n');
    if (lines.empty()) return "unknown";
    const auto words = split(lines.front(), ' ');
    if (words.size() > 2 && words[0] == "ffmpeg" && words[1] == "version") return std::string(words[2]);
    return "unknown";
}

} // namespace quillon::core
