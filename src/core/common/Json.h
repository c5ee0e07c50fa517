#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one JSON encoder whose bytes are compared (compare-and-swap writes, merge tie-breaks, cache keys)
// and the one bounded parser. Include <nlohmann/json.hpp> only in .cpp files.
namespace quillon::core::json {

struct EncodeOptions {
    bool pretty = false; // two-space indentation, one member per line
};

// Keys of every object sorted by their code points in NFC (byte order for ASCII), "/" not escaped,
// control characters as \uXXXX (\n, \t, \r, \b, \f short), other text as UTF-8 (invalid bytes become
// U+FFFD), integers as integers, integral doubles up to 2^53 as integers, other doubles in the
// shortest text that reads back exactly; non-finite doubles as null.
std::string encode(const nlohmann::json& value, EncodeOptions options = {});
inline std::string encodePretty(const nlohmann::json& value) { return encode(value, EncodeOptions{true}); }

// Default nesting limit of parse(): deeper documents are refused, never a stack overflow.
inline constexpr std::size_t kDefaultMaxDepth = 256;

// Parses a complete JSON text. Empty when the text is not JSON, has trailing content, or nests deeper
// than maxDepth; `error` then says why.
std::optional<nlohmann::json> parse(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth,
                                    std::string* error = nullptr);

} // namespace quillon::core::json
