#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One planned move of a sidecar file.
struct SidecarMove {
    std::filesystem::path from;
    std::filesystem::path to;
    bool operator==(const SidecarMove&) const = default;
};

// Carries a clip's sidecars along when its media file is renamed, moved or copied. Works on the
// caller's thread; nothing is locked.
struct SidecarFollow {
    // What arrived (destination names) and what did not (one message per file), in the order handled.
    struct Result {
        std::vector<std::string> moved;
        std::vector<std::string> refused;
        bool isEmpty() const { return moved.empty() && refused.empty(); }
        bool operator==(const Result&) const = default;
    };

    // A move operation: throws on failure (its what() is reported).
    using MoveOperation = std::function<void(const std::filesystem::path&, const std::filesystem::path&)>;

    // JSON sidecar, XMP sidecar, colour decision list; a repeated path left out. No existence test.
    static std::vector<std::filesystem::path> wholeClipSidecars(const std::filesystem::path& media);
    // The existing virtual-clip sidecars beside the media (N + ".v-" ... ".quill.json"), in byte order.
    // An unreadable folder gives none.
    static std::vector<std::filesystem::path> virtualClipSidecars(const std::filesystem::path& media);
    // The moves that carry the sidecars from the old media path to the new one: whole-clip sidecars that
    // exist, then every virtual-clip sidecar under the new media's name. Changes nothing.
    static std::vector<SidecarMove> plan(const std::filesystem::path& from, const std::filesystem::path& to);
    // Carries out the moves; a destination held by a different file is refused, never replaced.
    static Result perform(const std::vector<SidecarMove>& moves, const MoveOperation& move);
    // perform(plan(from, to)) with moveSafely.
    static Result follow(const std::filesystem::path& from, const std::filesystem::path& to);
    static Result follow(const std::filesystem::path& from, const std::filesystem::path& to,
                         const MoveOperation& move);
    // Copies the planned sidecars beside a copy of the media; an existing destination is left as it was.
    static Result copyAlongside(const std::filesystem::path& from, const std::filesystem::path& to);

    // Moves one file without ever replacing another. A change of letter case only passes through a
    // hidden "._oc-case-" UUID name in the source's folder. Across file systems the file is copied
    // (exclusively) and the source removed. Throws core::FileError.
    static void moveSafely(const std::filesystem::path& from, const std::filesystem::path& to);
    // A file exists at the destination and it is not the source file.
    static bool realCollision(const std::filesystem::path& destination, const std::filesystem::path& source);
    // Equal paths, or the same device and inode (links not followed); when either cannot be read, the
    // lower-cased paths compared.
    static bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
};

} // namespace quillon::sidecar
