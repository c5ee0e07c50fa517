#pragma once

#include "core/time/UnixTime.h"
#include "index/tables/logging/TagVocabulary.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::app {

// The tag field's draft, suggestion list, highlight and popover flag, with what each key and edit does
// to them. No widget here: every step that commits a tag returns the text for the host's handler.
class TagEntryState {
public:
    static constexpr std::int64_t suggestionLimit = 8;

    std::string draft;
    std::vector<index::TagSuggestion> suggestions;
    std::size_t highlight = 0;
    bool showSuggestions = false;

    struct Edit {
        std::string shown;                   // what the field shows after the edit
        std::optional<std::string> committed; // a tag to hand to the host
        bool refresh = false;                // the suggestions need a refresh for `shown`
    };
    // A trailing "," or ";" commits the text before it and empties the field.
    Edit edit(std::string_view text);
    // Return: the highlighted suggestion while the popover shows, else the draft.
    std::optional<std::string> submit();
    // Tab: the first suggestion whatever the highlight.
    std::optional<std::string> tab();
    // Up (-1) and Down (+1), wrapping at both ends.
    void arrow(int step);
    void escape() { showSuggestions = false; }
    // Applies a refresh: none for a blank text (the popover hides), else the vocabulary's answer.
    void applyRefresh(std::string_view text, std::vector<index::TagSuggestion> found);
    static bool needsQuery(std::string_view text);
    // The trimmed text when it is not blank, after which the field is reset.
    std::optional<std::string> commitText(std::string_view text);

    static std::string placeholder(bool hasTags) { return hasTags ? "Add tag" : "Add tags\u2026"; }
    std::string createHint() const;
    bool showsCreateHint() const { return suggestions.empty() && !draft.empty(); }
    static std::string subtitle(const index::TagSuggestion& hit, core::UnixTime now);
    static std::string scoreBadge(double score);
};

} // namespace quillon::app
