#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace quillon::core {

// XXH3 64-bit with the default secret and seed 0 (libxxhash; the widest vector unit the CPU has).
struct XXH3 {
    static std::uint64_t hash64(const void* data, std::size_t size);
    static std::uint64_t hash64(std::span<const std::uint8_t> bytes) {
        return hash64(bytes.data(), bytes.size());
    }
    static std::uint64_t hash64(std::span<const std::byte> bytes) {
        return hash64(bytes.data(), bytes.size());
    }
    static std::uint64_t hash64(std::string_view bytes) { return hash64(bytes.data(), bytes.size()); }
    static std::uint64_t hash64(const std::vector<std::uint8_t>& bytes) {
        return hash64(bytes.data(), bytes.size());
    }

    // The whole file's contents, read sequentially in large blocks. Throws FileError.
    static std::uint64_t hashFile(const std::filesystem::path& path);
};

} // namespace quillon::core
