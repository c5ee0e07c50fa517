#pragma once

#include "core/common/Uuid.h"
#include "core/platform/FileIO.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// File operations on sidecars. Reads take regular files only and never follow a symbolic link, so a
// planted link or FIFO cannot make a sidecar read another file or block.
struct SidecarFiles {
    // The longest file name the file systems take, in bytes.
    static constexpr std::size_t kNameMax = 255;

    // The hidden temporary sibling of a file name: "." name "." UUID ".tmp". When that exceeds kNameMax
    // bytes the name part is shortened on a UTF-8 boundary until it fits.
    static std::string temporaryName(std::string_view fileName, const core::Uuid& uuid);

    // The atomic-write temporary that temporaryName() names, created exclusively.
    static core::AtomicWriteTemporary temporary(const core::Uuid& uuid);

    // A temporary untouched this long belongs to no live write: a write renames or removes its own
    // temporary within its deadline (15 s), and one past its deadline never renames. The margin covers
    // clocks of other machines that write to a shared volume.
    static constexpr std::chrono::minutes kStaleTemporaryAge{10};

    // Removes the hidden temporaries of `target` that earlier writers left behind (a writer killed
    // between writing and renaming): regular files whose names temporaryName() gives for the target's
    // name with some UUID, untouched for kStaleTemporaryAge. Never follows links; best effort, silent.
    static void removeStaleTemporaries(const std::filesystem::path& target);

    // Writes the bytes to the hidden temporary sibling (created exclusively), flushes it and renames it
    // over the target, so readers see the old or the new file whole; stale temporaries of the target go
    // first. `beforeRename` may throw to abandon the write once the temporary is flushed (a write past its
    // deadline). Throws core::FileError; the temporary never remains and the old file stays on failure.
    static void replaceAtomically(const std::filesystem::path& target, std::string_view bytes,
                                  const core::Uuid& uuid = core::Uuid::random(),
                                  const std::function<void()>& beforeRename = {});

    // The whole file. Throws core::FileError: ENOENT when missing, ELOOP for a symbolic link, EISDIR or
    // EINVAL for what is not a regular file, EFBIG past maxBytes.
    static std::string readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

    // Copies a regular file to a new file that must not exist yet (O_EXCL), flushed. Throws
    // core::FileError; a partial copy is removed.
    static void copyExclusive(const std::filesystem::path& from, const std::filesystem::path& to);
};

} // namespace quillon::sidecar
