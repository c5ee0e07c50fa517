#pragma once

#include "core/platform/FileError.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// The longest file name up to `limit` bytes made of prefix, name and suffix: the name part is shortened
// on a UTF-8 boundary when the whole would not fit. For transient names (temporaries), never stored ones.
std::string fitFileName(std::string_view prefix, std::string_view name, std::string_view suffix,
                        std::size_t limit = 255);

// The sibling temporary of an atomic write: prefix + the target's name + suffix, fitted by fitFileName.
// An exclusive temporary (a unique suffix) is created with O_EXCL and never reuses a file that is there;
// otherwise a leftover temporary of the same name is truncated.
struct AtomicWriteTemporary {
    std::string prefix;
    std::string suffix = ".octmp";
    bool exclusive = false;

    std::string nameFor(std::string_view fileName) const { return fitFileName(prefix, fileName, suffix); }
};

// Writes the whole file or nothing: the sibling temporary is written (mode 0644), fsynced and renamed
// over the target, then the folder is fsynced. `beforeRename` runs once the temporary is flushed and
// may throw to abandon the write. Throws FileError; the temporary never remains and the old file stays
// on failure.
void atomicWriteFile(const std::filesystem::path& target, std::string_view bytes,
                     const AtomicWriteTemporary& temporary = {},
                     const std::function<void()>& beforeRename = {});

// Flushes a folder's entries (a rename into it) to disk; best effort, failures are ignored.
void fsyncFolder(const std::filesystem::path& folder);

// Writes every byte to an open descriptor (retrying short writes and EINTR). Throws FileError for `path`.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path);

// Appends bytes with one O_APPEND descriptor, so writers of other processes never interleave within
// them; `create` makes a missing file (mode 0644), otherwise a missing file fails. Throws FileError.
void appendToFile(const std::filesystem::path& path, std::string_view bytes, bool create = false);

// Reads a whole file. Throws FileError (ENOENT when it does not exist).
std::string readFile(const std::filesystem::path& path);

// Reads a whole file; empty when it does not exist. Other failures throw FileError, so a file that
// exists but cannot be read is never taken for an absent one.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path);

// Reads a regular file; empty when nothing is there. Throws FileError when something is there that cannot
// be read (permission or I/O error, a folder, a pipe, a symbolic-link loop): pipes and devices are
// never opened, so the read cannot block.
std::optional<std::string> readRegularFileIfExists(const std::filesystem::path& path);

// Moves a user's file without ever replacing what is at `to`: renameat2(RENAME_NOREPLACE), else
// link + unlink on the same file system. Throws FileError (EEXIST when `to` exists; EXDEV across
// file systems).
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace quillon::core
