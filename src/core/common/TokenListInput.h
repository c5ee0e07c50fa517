#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Splits typed text into tokens: at every comma, each piece trimmed of white space and line breaks,
// empty pieces dropped; order, duplicates, case and inner spaces are kept.
struct TokenListInput {
    static std::vector<std::string> split(std::string_view text);
};

} // namespace quillon::core
