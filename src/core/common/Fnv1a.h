#pragma once

#include <cstdint>
#include <string_view>

namespace quillon::core {

// 64-bit FNV-1a of bytes (offset basis 0xcbf29ce484222325, prime 0x100000001b3); `hash` continues an
// earlier run.
inline std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL) {
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace quillon::core
