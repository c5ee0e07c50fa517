#include "sidecar/files/SidecarFiles.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::sidecar {

namespace {

// Opens a regular file for reading without following a link or blocking on a FIFO.
core::UniqueFd openRegular(const std::filesystem::path& path, struct stat& st) {
    core::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd) throw core::FileError::failed("open", path, errno);
    if (::fstat(fd.get(), &st) != 0) throw core::FileError::failed("stat", path, errno);
    if (S_ISDIR(st.st_mode)) throw core::FileError::failed("read", path, EISDIR);
    if (!S_ISREG(st.st_mode)) throw core::FileError::failed("read", path, EINVAL);
    return fd;
}

} // namespace

std::string SidecarFiles::temporaryName(std::string_view fileName, const core::Uuid& uuid) {
    return temporary(uuid).nameFor(fileName);
}

core::AtomicWriteTemporary SidecarFiles::temporary(const core::Uuid& uuid) {
    static_assert(kNameMax == 255, "AtomicWriteTemporary fits names to 255 bytes");
    return {".", "." + uuid.toString() + ".tmp", true};
}

namespace {

// The temporaries seen in each folder at its last listing. A folder is listed at most once per
// kStaleTemporaryAge, so a write-through of every clip of a large folder does not list it per clip; a
// temporary left after the listing is seen at the next one, before it could have become stale anyway.
class TemporaryListings {
public:
    static TemporaryListings& shared() {
        static TemporaryListings listings;
        return listings;
    }

    // Names in `folder` of the form ".<name>.<UUID>.tmp", listed now or within the window.
    std::vector<std::string> candidates(const std::filesystem::path& folder) {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard guard(mutex_);
            const auto found = byFolder_.find(folder.native());
            if (found != byFolder_.end() && now - found->second.listedAt < SidecarFiles::kStaleTemporaryAge)
                return found->second.names;
        }
        Listing listing{now, list(folder)}; // file I/O outside the lock
        std::lock_guard guard(mutex_);
        std::erase_if(byFolder_, [&](const auto& entry) {
            return now - entry.second.listedAt >= SidecarFiles::kStaleTemporaryAge;
        });
        return byFolder_.insert_or_assign(folder.native(), std::move(listing)).first->second.names;
    }

    void forget(const std::filesystem::path& folder, const std::string& name) {
        std::lock_guard guard(mutex_);
        const auto found = byFolder_.find(folder.native());
        if (found != byFolder_.end()) std::erase(found->second.names, name);
    }

private:
    struct Listing {
        std::chrono::steady_clock::time_point listedAt;
        std::vector<std::string> names;
    };

    static std::vector<std::string> list(const std::filesystem::path& folder) {
        constexpr std::string_view kTail = ".tmp";
        constexpr std::size_t kUuidLength = 36;
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string candidate = it->path().filename().native();
            if (candidate.starts_with('.') && candidate.ends_with(kTail) &&
                candidate.size() >= 1 + 1 + kUuidLength + kTail.size())
                names.push_back(std::move(candidate));
        }
        return names;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> byFolder_;
};

} // namespace

void SidecarFiles::removeStaleTemporaries(const std::filesystem::path& target) {
    const std::string name = target.filename().native();
    const std::filesystem::path folder = target.parent_path();
    constexpr std::string_view kTail = ".tmp";
    constexpr std::size_t kUuidLength = 36;
    const auto now = std::chrono::system_clock::now();
    for (const std::string& candidate : TemporaryListings::shared().candidates(folder)) {
        const std::string_view uuidText =
            std::string_view(candidate).substr(candidate.size() - kTail.size() - kUuidLength, kUuidLength);
        const auto uuid = core::Uuid::parse(uuidText);
        if (!uuid || uuid->toString() != uuidText || temporaryName(name, *uuid) != candidate) continue;
        const std::filesystem::path path = (folder.empty() ? std::filesystem::path(".") : folder) / candidate;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) TemporaryListings::shared().forget(folder, candidate);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const auto touched = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
        if (now - touched >= kStaleTemporaryAge && ::unlink(path.c_str()) == 0)
            TemporaryListings::shared().forget(folder, candidate);
    }
}

void SidecarFiles::replaceAtomically(const std::filesystem::path& target, std::string_view bytes,
                                     const core::Uuid& uuid, const std::function<void()>& beforeRename) {
    removeStaleTemporaries(target);
    core::atomicWriteFile(target, bytes, temporary(uuid), beforeRename);
}

std::string SidecarFiles::readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    struct stat st {};
    const core::UniqueFd fd = openRegular(path, st);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw core::FileError::failed("read", path, EFBIG);
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw core::FileError::failed("read", path, errno);
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes)
            throw core::FileError::failed("read", path, EFBIG);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void SidecarFiles::copyExclusive(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat st {};
    const core::UniqueFd source = openRegular(from, st);
    core::UniqueFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 static_cast<mode_t>(st.st_mode & 0777)));
    if (!target) throw core::FileError::failed("create", to, errno);
    try {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw core::FileError::failed("read", from, errno);
            }
            if (n == 0) break;
            core::writeAll(target.get(), std::string_view(buffer, static_cast<std::size_t>(n)), to);
        }
        if (::fsync(target.get()) != 0) throw core::FileError::failed("fsync", to, errno);
        if (::close(target.release()) != 0) throw core::FileError::failed("close", to, errno);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
}

} // namespace quillon::sidecar
