#pragma once

#include "core/platform/FileError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Writes the whole file or nothing: a sibling temporary (name + tempSuffix) is written, fsynced and
// renamed over the target, then the folder is fsynced. Throws FileError; the temporary never remains.
void atomicWriteFile(const std::filesystem::path& target, std::string_view bytes,
                     std::string_view tempSuffix = ".octmp");

// The longest file name up to `limit` bytes made of prefix, name and suffix: the name part is shortened
// on a UTF-8 boundary when the whole would not fit. For transient names (temporaries), never stored ones.
std::string fitFileName(std::string_view prefix, std::string_view name, std::string_view suffix,
                        std::size_t limit = 255);

// Flushes a folder's entries (a rename into it) to disk; best effort, failures are ignored.
void fsyncFolder(const std::filesystem::path& folder);

// Writes every byte to an open descriptor (retrying short writes and EINTR). Throws FileError for `path`.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path);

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
