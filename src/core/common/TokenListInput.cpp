#include "core/common/TokenListInput.h"

#include "core/common/Text.h"

namespace quillon::core {

std::vector<std::string> TokenListInput::split(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string token = text::trimmed(text.substr(start, comma - start));
        if (!token.empty()) tokens.push_back(std::move(token));
        start = comma + 1;
    }
    return tokens;
}

} // namespace quillon::core
