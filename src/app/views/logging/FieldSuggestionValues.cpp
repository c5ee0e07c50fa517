#include "app/views/logging/FieldSuggestionValues.h"

namespace quillon::app {

namespace {

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
    return out;
}

} // namespace

std::string FieldSuggestionValues::suggestionText(const index::FieldValue& value) {
    if (const auto* text = value.scalarText()) return *text;
    if (const auto* list = value.listValues()) return joined(*list);
    return {};
}

int FieldSuggestionValues::confidenceLevel(double confidence) {
    if (confidence >= 0.66) return 3;
    if (confidence >= 0.4) return 2;
    return 1;
}

bool FieldSuggestionValues::usesChips(const index::FieldValue& value, bool hasPerValueCallbacks) {
    const auto* list = value.listValues();
    return hasPerValueCallbacks && list && !list->empty();
}

std::string FieldSuggestionValues::chipsAccessibleLabel(std::string_view label, const std::vector<std::string>& names) {
    return "AI suggested " + std::to_string(names.size()) + " values for " + std::string(label) + ": " + joined(names);
}

std::string FieldSuggestionValues::wholeAccessibleLabel(std::string_view label, const index::FieldValue& value) {
    return "AI suggestion for " + std::string(label) + ": " + suggestionText(value);
}

} // namespace quillon::app
