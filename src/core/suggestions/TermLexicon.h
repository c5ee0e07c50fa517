#pragma once

#include "core/palette/FieldKind.h"

#include <set>
#include <string>
#include <vector>

namespace quillon::core {

// One controlled value and the lower-case forms that stand for it in a file name.
struct LexiconTerm {
    std::string canonical;
    std::vector<std::string> aliases;

    bool operator==(const LexiconTerm&) const = default;
};

// A qualifier of a whole take (such as slow motion).
struct LexiconModifier {
    std::string key; // recorded in a file's modifier list
    std::string label;
    std::vector<std::string> aliases;

    bool operator==(const LexiconModifier&) const = default;
};

// One family of controlled values; it becomes one learned field.
struct LexiconCategory {
    std::string key;
    std::string label;
    FieldKind kind = FieldKind::text;
    bool multi = false; // one file may carry several values
    std::vector<LexiconTerm> terms;

    bool operator==(const LexiconCategory&) const = default;
};

// The vocabulary that file names are read against.
struct TermLexicon {
    std::vector<LexiconCategory> categories;
    std::vector<std::string> qualityTerms; // words that mark a good take
    std::vector<LexiconModifier> modifiers;
    std::set<std::string> stopwords;

    bool operator==(const TermLexicon&) const = default;
};

} // namespace quillon::core
