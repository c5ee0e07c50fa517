#include "core/platform/FileIO.h"
#include "core/common/Text.h"
#include "core/platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace quillon::core {

FileError::FileError(std::string operation, std::filesystem::path path, int errorNumber)
    : Error(kDomain, 0, operation + " " + path.string() + ": " + std::strerror(errorNumber)),
      operation_(std::move(operation)), path_(std::move(path)), errorNumber_(errorNumber) {}

FileError FileError::failed(std::string operation, std::filesystem::path path, int errorNumber) {
    return FileError(std::move(operation), std::move(path), errorNumber);
}

void fsyncFolder(const std::filesystem::path& folder) {
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::failed("write", path, errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void appendToFile(const std::filesystem::path& path, std::string_view bytes, bool create) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0644));
    if (!fd) throw FileError::failed("open for append", path, errno);
    writeAll(fd.get(), bytes, path);
}

std::string fitFileName(std::string_view prefix, std::string_view name, std::string_view suffix,
                        std::size_t limit) {
    const std::size_t fixed = prefix.size() + suffix.size();
    const std::size_t room = fixed < limit ? limit - fixed : 0;
    std::string out(prefix);
    out += name.size() <= room ? name : text::truncateUtf8Bytes(name, room);
    out += suffix;
    return out;
}

void atomicWriteFile(const std::filesystem::path& target, std::string_view bytes,
                     const AtomicWriteTemporary& temporary, const std::function<void()>& beforeRename) {
    const std::filesystem::path temp = target.parent_path() / temporary.nameFor(target.filename().native());
    const int mode = temporary.exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC;
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644));
    if (!fd) throw FileError::failed("create", temp, errno);
    try {
        writeAll(fd.get(), bytes, temp);
        if (::fsync(fd.get()) != 0) throw FileError::failed("fsync", temp, errno);
        if (::close(fd.release()) != 0) throw FileError::failed("close", temp, errno);
        if (beforeRename) beforeRename();
        if (::rename(temp.c_str(), target.c_str()) != 0) throw FileError::failed("rename", target, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    fsyncFolder(target.parent_path());
}

std::optional<std::string> readFileIfExists(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw FileError::failed("open", path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw FileError::failed("stat", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError::failed("read", path, EISDIR);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::failed("read", path, errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<std::string> readRegularFileIfExists(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            return std::nullopt;
        throw FileError::failed("read", path, ec.value());
    }
    if (!std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_regular_file(status))
        throw FileError::failed("read", path, std::filesystem::is_directory(status) ? EISDIR : EINVAL);
    return readFileIfExists(path);
}

std::string readFile(const std::filesystem::path& path) {
    auto bytes = readFileIfExists(path);
    if (!bytes) throw FileError::failed("open", path, ENOENT);
    return std::move(*bytes);
}

void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) throw FileError::failed("move", to, err);
    // The file system has no RENAME_NOREPLACE: a hard link refuses an existing target just the same.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) throw FileError::failed("move", from, errno);
    if (S_ISDIR(st.st_mode)) throw FileError::failed("move", to, err);
    if (::link(from.c_str(), to.c_str()) != 0) throw FileError::failed("move", to, errno);
    if (::unlink(from.c_str()) != 0) {
        const int unlinkErr = errno;
        ::unlink(to.c_str());
        throw FileError::failed("move", from, unlinkErr);
    }
}

} // namespace quillon::core
