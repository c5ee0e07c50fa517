#include "index/tables/logging/FieldValue.h"

namespace quillon::index {

std::vector<std::string> FieldValue::listForm() const {
    if (const auto* s = scalarText()) return {*s};
    if (const auto* l = listValues()) return *l;
    return {};
}

std::optional<std::string> FieldValue::firstText() const {
    if (const auto* s = scalarText()) return *s;
    if (const auto* l = listValues(); l && !l->empty()) return l->front();
    return std::nullopt;
}

bool FieldValue::hasContent() const {
    if (const std::string* text = scalarText()) return !text->empty();
    if (const auto* texts = listValues()) return !texts->empty();
    return false;
}

} // namespace quillon::index
