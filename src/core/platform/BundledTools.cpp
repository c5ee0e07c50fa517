#include "core/platform/BundledTools.h"

#include "core/platform/ResourceBundleLocator.h"

#include <cstdlib>
#include <unistd.h>

namespace quillon::core {

std::optional<std::filesystem::path> BundledTools::ffmpegPath() { return resolve("ffmpeg", searchFolders()); }
std::optional<std::filesystem::path> BundledTools::ffprobePath() { return resolve("ffprobe", searchFolders()); }

std::vector<std::filesystem::path> BundledTools::searchFolders() {
    const auto executableDir = ResourceBundleLocator::processLayout().executableDir;
    std::vector<std::filesystem::path> folders;
    if (!executableDir.empty()) folders = {executableDir, executableDir / "bin"};
    folders.emplace_back("/usr/local/bin");
    folders.emplace_back("/usr/bin");
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const auto folder = rest.substr(0, colon);
            if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return folders;
}

std::optional<std::filesystem::path> BundledTools::resolve(std::string_view name,
                                                           const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        const auto candidate = folder / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quillon::core
