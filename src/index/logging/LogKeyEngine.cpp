#include "index/logging/LogKeyEngine.h"

#include "core/palette/FieldKind.h"
#include "core/timeline/MarkerInteraction.h"
#include "core/common/Text.h"

#include <algorithm>

namespace quillon::index {

using core::BindingAction;
using core::FieldKind;

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first code point of the text is alphabetic or has a numeric value.
bool startsWithLetterOrNumber(std::string_view text) {
    static const auto pattern = core::text::Regex::compile(R"(^[\p{Alphabetic}\P{Numeric_Type=None}])");
    return pattern && pattern->matches(text);
}

bool startsWithWhiteSpace(std::string_view text) {
    static const auto pattern = core::text::Regex::compile(R"(^\p{White_Space})");
    return pattern && pattern->matches(text);
}

// The lower-cased text when it is exactly one user-perceived character.
std::optional<std::string> singleCharacter(std::string_view characters) {
    std::string lowered = core::text::lowercased(characters);
    if (core::text::graphemeCount(lowered) != 1) return std::nullopt;
    return lowered;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

FieldValue listOrCleared(std::vector<std::string> list) {
    return list.empty() ? FieldValue::cleared() : FieldValue::list(std::move(list));
}

std::vector<std::string> listFormOf(const std::optional<FieldValue>& value) {
    return value ? value->listForm() : std::vector<std::string>{};
}

} // namespace

std::vector<LogKeyEngine::FieldChange> LogKeyEngine::writes(const core::KeyBinding& binding,
                                                            const Values& values) const {
    std::vector<FieldChange> out;
    for (const BindingAction& action : binding.actions) {
        auto def = profile.field(action.fieldKey);
        if (!def) continue;
        std::optional<FieldValue> current;
        if (const auto it = values.find(def->key); it != values.end()) current = it->second;
        FieldValue value = valueForAction(action, *def, current);
        out.push_back(FieldChange{std::move(*def), std::move(value)});
    }
    return out;
}

FieldValue LogKeyEngine::valueForAction(const BindingAction& action, const core::FieldDef& def,
                                        const std::optional<FieldValue>& current) const {
    const std::string text = action.value.value_or(std::string());
    switch (action.kind) {
    case BindingAction::Kind::pick:
        if (def.kind == FieldKind::multiSelect) {
            std::vector<std::string> list = listFormOf(current);
            if (const auto it = std::find(list.begin(), list.end(), text); it != list.end())
                list.erase(it);
            else
                list.push_back(text);
            return listOrCleared(std::move(list));
        }
        [[fallthrough]];
    case BindingAction::Kind::stamp: {
        if (!action.value) return FieldValue::scalar(std::string());
        const std::string* held = current ? current->scalarText() : nullptr;
        if (held && *held == *action.value) return FieldValue::cleared();
        return FieldValue::scalar(*action.value);
    }
    case BindingAction::Kind::keyword: {
        std::vector<std::string> list = listFormOf(current);
        if (!text.empty() && !contains(list, text)) list.push_back(text);
        return listOrCleared(std::move(list));
    }
    case BindingAction::Kind::codeReplace:
        return current.value_or(FieldValue::cleared());
    }
    return current.value_or(FieldValue::cleared());
}

std::optional<LogKeyEngine::CodeEntry> LogKeyEngine::codeEntryOnHold(core::ModifierLayer layer) const {
    if (layer == core::ModifierLayer::command) return std::nullopt;
    auto codeLayer = profile.codeLayer(layer);
    if (!codeLayer) return std::nullopt;
    return CodeEntry{std::move(*codeLayer), std::string(), {}, 0};
}

std::vector<core::LookupHit> LogKeyEngine::autocomplete(const core::CodeLayer& codeLayer,
                                                        std::string_view prefix) const {
    if (prefix.empty()) return {};
    const auto table = profile.lookupTable(codeLayer.lookupTableID);
    if (!table) return {};
    return table->search(prefix, autocompleteLimit);
}

std::optional<LogKeyEngine::FieldChange> LogKeyEngine::commit(const CodeEntry& entry,
                                                              const Values& values) const {
    if (entry.buffer.empty()) return std::nullopt;
    auto def = profile.field(entry.codeLayer.fieldKey);
    if (!def) return std::nullopt;

    std::optional<core::LookupHit> hit;
    if (entry.selectedIndex >= 0 && static_cast<std::size_t>(entry.selectedIndex) < entry.hits.size())
        hit = entry.hits[static_cast<std::size_t>(entry.selectedIndex)];
    else if (!entry.hits.empty())
        hit = entry.hits.front();
    else if (const auto table = profile.lookupTable(entry.codeLayer.lookupTableID)) {
        auto resolved = table->resolveInline(entry.buffer);
        if (!resolved.empty()) hit = std::move(resolved.front());
    }
    if (!hit) return std::nullopt;

    if (core::isMultiValue(def->kind)) {
        std::optional<FieldValue> current;
        if (const auto it = values.find(def->key); it != values.end()) current = it->second;
        std::vector<std::string> list = listFormOf(current);
        if (!contains(list, hit->value)) list.push_back(hit->value);
        return FieldChange{std::move(*def), FieldValue::list(std::move(list))};
    }
    return FieldChange{std::move(*def), FieldValue::scalar(hit->value)};
}

std::optional<std::string> LogKeyEngine::codeChar(const LogKeyEvent& event) {
    if (event.key == LogKeyEvent::Key::digitRow && isDigit(event.digit)) return std::string(1, event.digit);
    auto character = singleCharacter(event.characters);
    if (!character || !startsWithLetterOrNumber(*character)) return std::nullopt;
    return character;
}

std::optional<std::string> LogKeyEngine::bindingToken(const LogKeyEvent& event) {
    switch (event.key) {
    case LogKeyEvent::Key::space:
        return std::string("space");
    case LogKeyEvent::Key::end:
        return std::string(core::MarkerKeyFallback::endBindingToken);
    case LogKeyEvent::Key::keypad:
        if (isDigit(event.digit)) return "num" + std::string(1, event.digit);
        break;
    case LogKeyEvent::Key::digitRow:
    case LogKeyEvent::Key::other:
        break;
    }
    auto character = singleCharacter(event.characters);
    if (!character || startsWithWhiteSpace(*character)) return std::nullopt;
    return character;
}

} // namespace quillon::index
