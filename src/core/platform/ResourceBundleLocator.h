#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// Finds a named resource folder of the application ("<name>.bundle") beside the executable or in the
// installed data folder. Answers, found or not, are cached for the life of the process.
struct ResourceBundleLocator {
    // Where the running program lives.
    struct Layout {
        std::filesystem::path executableDir;    // folder of the executable
        std::filesystem::path installedDataDir; // <prefix>/share/quillon of the configured install
    };
    static Layout processLayout();

    // The folder, or empty when no candidate is a folder. Thread-safe; one lookup at a time.
    static std::optional<std::filesystem::path> bundle(std::string_view name);

    // In order: <exe dir>/resources, <exe dir>, <exe dir>/../share/quillon, the installed data folder,
    // <exe dir>/.. ; each followed by the name, with ".bundle" appended unless it ends so already.
    static std::vector<std::filesystem::path> candidateURLs(std::string_view name, const Layout& main);
};

} // namespace quillon::core
