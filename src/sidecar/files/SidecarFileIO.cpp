#include "sidecar/files/SidecarFileIO.h"

#include "core/common/Uuid.h"
#include "core/platform/FileError.h"
#include "core/platform/UniqueFd.h"
#include "sidecar/files/SidecarFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::sidecar {

namespace {

void writeBody(const core::IOLanes::Operation& operation, const std::string& bytes,
               const std::filesystem::path& url) {
    const core::Uuid uuid = core::Uuid::random();
    const std::filesystem::path companion =
        url.parent_path() / ("._" + SidecarFiles::temporaryName(url.filename().native(), uuid));
    try {
        SidecarFiles::replaceAtomically(url, bytes, uuid, [&] {
            // A write whose caller was already answered by the deadline must not land over newer content.
            if (operation.lost()) throw core::FileError::failed("rename", url, ETIMEDOUT);
        });
    } catch (...) {
        ::unlink(companion.c_str());
        throw;
    }
    ::unlink(companion.c_str());
}

SidecarFileIO::ReadOutcome readBody(const std::filesystem::path& url) {
    using Kind = SidecarFileIO::ReadOutcome::Kind;
    const auto failed = [&](const char* what, int error) {
        return SidecarFileIO::ReadOutcome{Kind::failed, {}, core::FileError::failed(what, url, error).what()};
    };
    core::UniqueFd fd(::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return {Kind::absent, {}, {}};
        return failed("open", errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed("stat", errno);
    if (!S_ISREG(st.st_mode)) return failed("read", EINVAL);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("read", errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return {Kind::bytes, std::move(out), {}};
}

} // namespace

void SidecarFileIO::atomicWrite(std::string bytes, const std::filesystem::path& url) {
    atomicWrite(SidecarIO::shared(), std::move(bytes), url);
}

void SidecarFileIO::atomicWrite(core::IOLanes& engine, std::string bytes, const std::filesystem::path& url) {
    engine.run(core::IOLanes::Op::write, url,
               [bytes = std::move(bytes), url](const core::IOLanes::Operation& operation) {
                   writeBody(operation, bytes, url);
               });
}

SidecarFileIO::ReadOutcome SidecarFileIO::read(const std::filesystem::path& url) {
    return read(SidecarIO::shared(), url);
}

SidecarFileIO::ReadOutcome SidecarFileIO::read(core::IOLanes& engine, const std::filesystem::path& url) {
    try {
        return engine.run(core::IOLanes::Op::read, url,
                          [url](const core::IOLanes::Operation&) { return readBody(url); });
    } catch (const core::IOLanes::Failure& failure) {
        return {ReadOutcome::Kind::failed, {}, failure.what()};
    }
}

std::optional<std::string> SidecarFileIO::readIfPresent(const std::filesystem::path& url) {
    auto outcome = read(url);
    if (outcome.kind != ReadOutcome::Kind::bytes) return std::nullopt;
    return std::move(outcome.bytes);
}

bool SidecarFileIO::exists(const std::filesystem::path& url) {
    return exists(SidecarIO::shared(), url);
}

bool SidecarFileIO::exists(core::IOLanes& engine, const std::filesystem::path& url) {
    try {
        return engine.run(core::IOLanes::Op::exists, url, [url](const core::IOLanes::Operation&) {
            struct stat st {};
            return ::stat(url.c_str(), &st) == 0;
        });
    } catch (const core::IOLanes::Failure&) {
        return false;
    }
}

} // namespace quillon::sidecar
