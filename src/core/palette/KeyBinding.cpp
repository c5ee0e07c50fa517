#include "core/palette/KeyBinding.h"

#include "core/common/Text.h"

#include <utility>

namespace quillon::core {

KeyBinding::KeyBinding(ModifierLayer layer, std::string_view key, std::vector<BindingAction> actions)
    : layer(layer), key(normalizeKey(key)), actions(std::move(actions)) {}

KeyBinding::KeyBinding(ModifierLayer layer, std::string_view key, BindingAction action)
    : layer(layer), key(normalizeKey(key)), actions{std::move(action)} {}

std::string KeyBinding::normalizeKey(std::string_view key) {
    return text::lowerKey(text::trimmed(key));
}

std::string KeyBinding::id() const {
    std::string out(toString(layer));
    out += ':';
    out += key;
    return out;
}

} // namespace quillon::core
