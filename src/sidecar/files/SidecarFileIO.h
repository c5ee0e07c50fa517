#pragma once

#include "sidecar/files/SidecarIO.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// The sidecar file operations, each run on a lane of SidecarIO::shared() (or the given engine).
struct SidecarFileIO {
    // A read that tells a missing file apart from one that could not be read.
    struct ReadOutcome {
        enum class Kind { absent, bytes, failed };
        Kind kind = Kind::absent;
        std::string bytes;
        std::string failure; // why, for a failed read
    };

    // SidecarFiles::replaceAtomically on a lane: through a hidden sibling ".<name>.<UUID>.tmp", stale
    // temporaries of the target removed first. Throws core::FileError or
    // core::IOLanes::Failure; the old file stays as it was on failure. A write abandoned by its deadline
    // never lands.
    static void atomicWrite(std::string bytes, const std::filesystem::path& url);
    static void atomicWrite(core::IOLanes& engine, std::string bytes, const std::filesystem::path& url);

    // Only a regular file is read: a symbolic link, a pipe or a device counts as a failed read, and
    // nothing blocks on opening. Absent only when nothing is there.
    static ReadOutcome read(const std::filesystem::path& url);
    static ReadOutcome read(core::IOLanes& engine, const std::filesystem::path& url);

    // The bytes, or none for a missing, unreadable or refused file alike.
    static std::optional<std::string> readIfPresent(const std::filesystem::path& url);

    // False for a missing path, a failure and a refused volume alike.
    static bool exists(const std::filesystem::path& url);
    static bool exists(core::IOLanes& engine, const std::filesystem::path& url);
};

} // namespace quillon::sidecar
