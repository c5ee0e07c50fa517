#include "app/views/logging/TagEntryState.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"
#include "core/palette/ShortcutText.h"
#include "core/time/RelativeDateText.h"

namespace quillon::app {

TagEntryState::Edit TagEntryState::edit(std::string_view text) {
    if (!text.empty() && (text.back() == ',' || text.back() == ';')) {
        Edit out{{}, commitText(text.substr(0, text.size() - 1)), false};
        draft.clear();
        return out;
    }
    draft = std::string(text);
    return {draft, std::nullopt, true};
}

std::optional<std::string> TagEntryState::submit() {
    if (showSuggestions && highlight < suggestions.size()) return commitText(suggestions[highlight].tag);
    return commitText(draft);
}

std::optional<std::string> TagEntryState::tab() {
    if (suggestions.empty()) return std::nullopt;
    return commitText(suggestions.front().tag);
}

void TagEntryState::arrow(int step) {
    if (suggestions.empty()) return;
    const auto count = static_cast<std::ptrdiff_t>(suggestions.size());
    highlight = static_cast<std::size_t>(((static_cast<std::ptrdiff_t>(highlight) + step) % count + count) % count);
}

bool TagEntryState::needsQuery(std::string_view text) {
    return !core::text::trimmed(text).empty();
}

void TagEntryState::applyRefresh(std::string_view text, std::vector<index::TagSuggestion> found) {
    if (!needsQuery(text)) {
        suggestions.clear();
        showSuggestions = false;
        return;
    }
    suggestions = std::move(found);
    highlight = 0;
    showSuggestions = true;
}

std::optional<std::string> TagEntryState::commitText(std::string_view text) {
    std::string tag = core::text::trimmed(text);
    if (tag.empty()) return std::nullopt;
    draft.clear();
    suggestions.clear();
    highlight = 0;
    showSuggestions = false;
    return tag;
}

std::string TagEntryState::subtitle(const index::TagSuggestion& hit, core::UnixTime now) {
    std::string use = hit.useCount == 0   ? std::string("new")
                      : hit.useCount == 1 ? std::string("used once")
                                          : "used " + std::to_string(hit.useCount) + " times";
    if (hit.lastUsedAt) use += " \u00B7 last " + core::RelativeDateText::fullUnits(*hit.lastUsedAt, now);
    return use;
}

std::string TagEntryState::createHint() const {
    return core::shortcutText("Press \u23CE to create \"") + draft + "\"";
}

std::string TagEntryState::scoreBadge(double score) {
    return core::number::formatFixed(score, 2);
}

} // namespace quillon::app
