#pragma once

#include <filesystem>

namespace quillon::app {

// Opening files and showing them in the desktop's file manager, never through a shell.
class FileReveal {
public:
    FileReveal() = delete;

    // Opens the file with its default application.
    static bool open(const std::filesystem::path& file);
    // Shows the file selected in the file manager (its folder when the file manager cannot select).
    static bool reveal(const std::filesystem::path& file);
    // Opens the file's enclosing folder.
    static bool openEnclosingFolder(const std::filesystem::path& file);
};

} // namespace quillon::app
