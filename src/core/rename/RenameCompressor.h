#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Prepares free text for use inside file names. Pure functions.
struct RenameCompressor {
    enum class Style { hyphen, camel };

    // The runs of letters and numbers of the text; every other character ends a word.
    static std::vector<std::string> words(std::string_view text);
    // The words without the stop words ("the", "a", "of", ...), at most `maxWords` of them when given,
    // joined with "-" (hyphen) or each capitalised and run together (camel).
    static std::string compress(std::string_view text, Style style, std::optional<std::int64_t> maxWords);
    // The text with every whole-word occurrence of each name (ignoring case, longest name first)
    // replaced, then runs of separators collapsed and connectors such as "and" or "with" trimmed from
    // both ends. Without a non-blank name, or for an empty text, the text unchanged.
    static std::string stripNames(std::string_view text, const std::vector<std::string>& names);
    // The text cut to at most `maxBytes` UTF-8 bytes, after the last space, "_" or "-" that fits when
    // there is one, never inside a character; spaces, "_" and "-" trimmed from both ends. A text that
    // fits is returned unchanged; a budget below 1 gives the empty text.
    static std::string truncateAtWordBoundary(std::string_view text, std::int64_t maxBytes);
};

} // namespace quillon::core
