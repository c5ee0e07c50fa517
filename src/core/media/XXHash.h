#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// XXH64 (libxxhash) and its canonical printed form.
struct XXHash {
    static std::uint64_t xxh64(const void* data, std::size_t size, std::uint64_t seed = 0);
    static std::uint64_t xxh64(std::span<const std::uint8_t> bytes, std::uint64_t seed = 0) {
        return xxh64(bytes.data(), bytes.size(), seed);
    }
    static std::uint64_t xxh64(std::span<const std::byte> bytes, std::uint64_t seed = 0) {
        return xxh64(bytes.data(), bytes.size(), seed);
    }
    static std::uint64_t xxh64(std::string_view bytes, std::uint64_t seed = 0) {
        return xxh64(bytes.data(), bytes.size(), seed);
    }
    static std::uint64_t xxh64(const std::vector<std::uint8_t>& bytes, std::uint64_t seed = 0) {
        return xxh64(bytes.data(), bytes.size(), seed);
    }

    // Exactly 16 lower-case hexadecimal digits, most significant first.
    static std::string hex64BE(std::uint64_t value);

    // The whole file's contents, read sequentially in large blocks. Throws FileError.
    static std::uint64_t xxh64File(const std::filesystem::path& path, std::uint64_t seed = 0);
};

} // namespace quillon::core
