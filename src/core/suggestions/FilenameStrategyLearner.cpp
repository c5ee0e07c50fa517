#include "core/suggestions/FilenameStrategyLearner.h"

#include "core/common/Text.h"
#include "core/common/Graphemes.h"

#include <algorithm>
#include <optional>

namespace quillon::core {

namespace {

const text::Regex* trailingNumberRegex() {
    static const std::optional<text::Regex> regex = text::Regex::compile("_\\d+$");
    return regex ? &*regex : nullptr;
}

bool isShortExtension(std::string_view suffix) {
    const std::vector<std::string> characters = detail::graphemes(suffix);
    return characters.size() <= 5 &&
           std::all_of(characters.begin(), characters.end(),
                       [](const std::string& c) { return detail::isLetterOrNumber(c); });
}

} // namespace

std::string FilenameStrategyLearner::normalizeStem(std::string_view name) {
    std::string stem(text::sanitizeUtf8(name));
    if (const auto slash = stem.rfind('/'); slash != std::string::npos) stem.erase(0, slash + 1);
    if (const auto dot = stem.rfind('.');
        dot != std::string::npos && dot != 0 && isShortExtension(std::string_view(stem).substr(dot + 1)))
        stem.erase(dot);
    if (const text::Regex* regex = trailingNumberRegex())
        if (const auto match = regex->firstMatch(stem)) stem.erase(match->begin, match->end - match->begin);
    return text::trimSpacesAndTabs(stem);
}

} // namespace quillon::core
