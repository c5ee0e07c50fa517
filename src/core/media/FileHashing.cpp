// Whole-file hashing: XXH3::hashFile and XXHash::xxh64File.
#include "core/platform/FileError.h"
#include "core/platform/UniqueFd.h"
#include "core/media/XXH3.h"
#include "core/media/XXHash.h"
#include "core/media/XXHash64.h"

#include "core/media/detail/XXHashSelect.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quillon::core {

namespace {

// Large sequential reads keep the per-call overhead far below the hashing cost while the block
// still sits in the CPU's caches when it is hashed.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// Feeds every byte of the file to `consume(data, size)` in order.
template <class Consume> void readWholeFile(const std::filesystem::path& path, Consume&& consume) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError::failed("open", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw FileError::failed("stat", path, errno);
    if (S_ISDIR(st.st_mode)) throw FileError::failed("read", path, EISDIR);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Small files get a small buffer; the read still goes on to the end if the file has grown.
    const auto expected = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    const std::size_t capacity = std::clamp<std::size_t>(expected + 1, 4096, kReadBlock);
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), capacity);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::failed("read", path, errno);
        }
        if (n == 0) break;
        consume(buffer.get(), static_cast<std::size_t>(n));
    }
}

struct XXH3StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

} // namespace

std::uint64_t XXH3::hashFile(const std::filesystem::path& path) {
    std::unique_ptr<XXH3_state_t, XXH3StateDeleter> state(XXH3_createState());
    if (!state) throw std::bad_alloc();
    XXH3_64bits_reset(state.get());
    readWholeFile(path, [&](const unsigned char* data, std::size_t size) {
        QUILLON_XXH3_64_UPDATE(state.get(), data, size);
    });
    return XXH3_64bits_digest(state.get());
}

std::uint64_t XXHash::xxh64File(const std::filesystem::path& path, std::uint64_t seed) {
    XXHash64 hasher(seed);
    readWholeFile(path, [&](const unsigned char* data, std::size_t size) { hasher.update(data, size); });
    return hasher.finalize();
}

} // namespace quillon::core
