#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// A modifier layer of key bindings. Declaration order is the order of kAllModifierLayers.
enum class ModifierLayer {
    base,         // "base"
    shift,        // "shift"
    command,      // "command"
    option,       // "option"
    control,      // "control"
    commandShift, // "command_shift"
};

inline constexpr std::array<ModifierLayer, 6> kAllModifierLayers{
    ModifierLayer::base,   ModifierLayer::shift,   ModifierLayer::command,
    ModifierLayer::option, ModifierLayer::control, ModifierLayer::commandShift};

// The persisted raw value.
std::string_view toString(ModifierLayer layer);
// Exactly the raw values (case-sensitive).
std::optional<ModifierLayer> modifierLayerFromString(std::string_view raw);
// "⇧", "⌘"... (empty for base).
std::string_view glyphs(ModifierLayer layer);
// "Base", "⇧ Shift", ...
std::string_view displayName(ModifierLayer layer);

} // namespace quillon::core
