#include "core/media/MediaFingerprinter.h"

#include "core/platform/FileError.h"
#include "core/platform/UniqueFd.h"
#include "core/media/XXHash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace quillon::core {

namespace {

// Appends up to `count` bytes read at `offset` (fewer at end of file).
void appendWindow(int fd, const std::filesystem::path& path, std::int64_t offset, std::int64_t count,
                  std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count));
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(count)) {
        const ssize_t n = ::pread(fd, out.data() + start + got, static_cast<std::size_t>(count) - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.resize(start);
            throw FileError::failed("read", path, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(start + got);
}

} // namespace

MediaFingerprinter::FingerprintError::FingerprintError(Kind kind, std::filesystem::path url)
    : Error(kDomain, static_cast<int>(kind), "the size of " + url.string() + " could not be read"),
      kind_(kind), url_(std::move(url)) {}

MediaFingerprinter::FingerprintError
MediaFingerprinter::FingerprintError::unreadable(std::filesystem::path url) {
    return FingerprintError(Kind::unreadable, std::move(url));
}

std::string MediaFingerprint::identityKey() const {
    return hash + ":" + std::to_string(size);
}

std::string_view toString(MediaFingerprint::Strategy strategy) {
    switch (strategy) {
    case MediaFingerprint::Strategy::beginMiddleEnd:
        return "beginMiddleEnd";
    case MediaFingerprint::Strategy::firstMB:
        return "firstMB";
    }
    return "beginMiddleEnd";
}

std::optional<MediaFingerprint::Strategy> strategyFromString(std::string_view text) {
    if (text == "beginMiddleEnd") return MediaFingerprint::Strategy::beginMiddleEnd;
    if (text == "firstMB") return MediaFingerprint::Strategy::firstMB;
    return std::nullopt;
}

MediaFingerprint MediaFingerprinter::fingerprint(const std::filesystem::path& file,
                                                 MediaFingerprint::Strategy strategy) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw FingerprintError::unreadable(file);
    const std::int64_t size = st.st_size;

    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError::failed("open", file, errno);

    std::string bytes;
    if (size <= wholeFileThreshold) {
        // The whole file; a file that grew since its size was read is still read no further than
        // the threshold.
        bytes.reserve(static_cast<std::size_t>(wholeFileThreshold) + 8);
        appendWindow(fd.get(), file, 0, wholeFileThreshold, bytes);
    } else if (strategy == MediaFingerprint::Strategy::firstMB) {
        bytes.reserve(static_cast<std::size_t>(firstMBWindow) + 8);
        appendWindow(fd.get(), file, 0, firstMBWindow, bytes);
    } else {
        bytes.reserve(static_cast<std::size_t>(3 * sampleWindow) + 8);
        appendWindow(fd.get(), file, 0, sampleWindow, bytes);
        appendWindow(fd.get(), file, size / 2, sampleWindow, bytes);
        appendWindow(fd.get(), file, size - sampleWindow, sampleWindow, bytes);
    }
    const auto usize = static_cast<std::uint64_t>(size);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((usize >> (8 * i)) & 0xFF));

    return MediaFingerprint{XXHash::hex64BE(XXHash::xxh64(bytes, 0)), size, strategy};
}

} // namespace quillon::core
