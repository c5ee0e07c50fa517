#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// The one lookup of the command-line tools. A copy beside the application wins over the machine's;
// nothing is cached, so a tool installed while the application runs is found at the next call.
struct BundledTools {
    static std::optional<std::filesystem::path> ffmpegPath();
    static std::optional<std::filesystem::path> ffprobePath();

    // In order: the executable's folder and its "bin" sub-folder, /usr/local/bin, /usr/bin, then the
    // folders of PATH.
    static std::vector<std::filesystem::path> searchFolders();
    // The first executable regular file named `name` in `folders`.
    static std::optional<std::filesystem::path> resolve(std::string_view name,
                                                        const std::vector<std::filesystem::path>& folders);
};

} // namespace quillon::core
