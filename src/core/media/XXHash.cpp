#include "core/media/XXHash.h"
#include "core/media/XXHash64.h"

#include "core/media/detail/XXHashSelect.h"

#include <cstring>
#include <new>

namespace quillon::core {

namespace {

static_assert(sizeof(XXH64_state_t) == 88, "XXHash64 holds libxxhash's XXH64 state by value");
static_assert(alignof(XXH64_state_t) <= 8);

const unsigned char kEmpty = 0;
const void* nonNull(const void* data, std::size_t size) {
    return size == 0 ? &kEmpty : data;
}

} // namespace

std::uint64_t XXHash::xxh64(const void* data, std::size_t size, std::uint64_t seed) {
    return XXH64(nonNull(data, size), size, seed);
}

std::string XXHash::hex64BE(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

XXHash64::XXHash64(std::uint64_t seed) : seed_(seed) {
    XXH64_reset(new (state_) XXH64_state_t{}, seed);
}

void XXHash64::update(const void* data, std::size_t size) {
    if (size == 0) return;
    XXH64_update(std::launder(reinterpret_cast<XXH64_state_t*>(state_)), data, size);
}

std::uint64_t XXHash64::finalize() const {
    return XXH64_digest(std::launder(reinterpret_cast<const XXH64_state_t*>(state_)));
}

std::uint64_t XXHash64::totalLength() const {
    return std::launder(reinterpret_cast<const XXH64_state_t*>(state_))->total_len;
}

} // namespace quillon::core
