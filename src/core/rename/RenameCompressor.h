#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::core {

// Prepares free text for use inside file names. Pure functions.
struct RenameCompressor {
    // The text cut to at most `maxBytes` UTF-8 bytes, after the last space, "_" or "-" that fits when
    // there is one, never inside a character; spaces, "_" and "-" trimmed from both ends. A text that
    // fits is returned unchanged; a budget below 1 gives the empty text.
    static std::string truncateAtWordBoundary(std::string_view text, std::int64_t maxBytes);
};

} // namespace quillon::core
