#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillon::core {

// Streaming XXH64: feeding the input in any pieces gives the one-shot XXHash::xxh64 of the whole.
// A plain value: copying it copies the state. At most 31 bytes are buffered between calls; longer
// input is hashed straight from the caller's bytes.
class XXHash64 {
public:
    explicit XXHash64(std::uint64_t seed = 0);

    void update(const void* data, std::size_t size);
    void update(std::span<const std::uint8_t> bytes) { update(bytes.data(), bytes.size()); }
    void update(std::span<const std::byte> bytes) { update(bytes.data(), bytes.size()); }
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    void update(const std::vector<std::uint8_t>& bytes) { update(bytes.data(), bytes.size()); }

    // The hash of everything fed so far; the state is unchanged, so more input may follow.
    std::uint64_t finalize() const;

    std::uint64_t seed() const { return seed_; }
    std::uint64_t totalLength() const;

private:
    std::uint64_t seed_;
    // libxxhash's XXH64_state_t, held by value (its size is checked where it is used).
    alignas(8) unsigned char state_[88];
};

} // namespace quillon::core
