#include "index/suggest/PendingSuggestions.h"

#include "core/suggestions/ProjectDigest.h"
#include "core/common/Text.h"

#include <algorithm>

namespace quillon::index {
namespace {

// A current value as texts: a list as it is, a non-empty scalar as one text, nothing otherwise.
std::vector<std::string> currentTexts(const FieldValue* value) {
    if (!value) return {};
    if (const auto* list = value->listValues()) return *list;
    if (const auto* text = value->scalarText(); text && !text->empty()) return {*text};
    return {};
}

bool matchesCurrent(const FieldValue* current, const std::vector<std::string>& proposed) {
    const auto texts = currentTexts(current);
    return std::equal(texts.begin(), texts.end(), proposed.begin(), proposed.end(),
                      [](const std::string& a, const std::string& b) {
                          return core::text::lowercased(a) == core::text::lowercased(b);
                      });
}

bool isPending(const core::FieldSuggestion& field, const CurrentFieldValues& current) {
    if (field.values.empty()) return false;
    if (current.empty()) return true;
    const auto it = current.find(field.key);
    const FieldValue* value = it == current.end() ? nullptr : &it->second;
    if (currentTexts(value).empty()) return true;
    return field.source == core::ProjectDigest::suggestionSource && !matchesCurrent(value, field.values);
}

} // namespace

std::vector<core::FieldSuggestion> pendingFields(const core::ClipSuggestion& suggestion,
                                                 const CurrentFieldValues& current) {
    std::vector<core::FieldSuggestion> result;
    for (const auto& field : suggestion.fields)
        if (isPending(field, current)) result.push_back(field);
    return result;
}

bool hasPendingFields(const core::ClipSuggestion& suggestion, const CurrentFieldValues& current) {
    return std::any_of(suggestion.fields.begin(), suggestion.fields.end(),
                       [&](const core::FieldSuggestion& field) { return isPending(field, current); });
}

} // namespace quillon::index
