#include "core/palette/ModifierLayer.h"

namespace quillon::core {

namespace {

struct LayerInfo {
    std::string_view raw;
    std::string_view glyphs;
    std::string_view displayName;
};

constexpr LayerInfo kLayers[] = {
    {"base", "", "Base"},        {"shift", "⇧", "⇧ Shift"},     {"command", "⌘", "⌘ Command"},
    {"option", "⌥", "⌥ Option"}, {"control", "⌃", "⌃ Control"}, {"command_shift", "⌘⇧", "⌘⇧ Command-Shift"},
};

const LayerInfo& info(ModifierLayer layer) {
    return kLayers[static_cast<std::size_t>(layer)];
}

} // namespace

std::string_view toString(ModifierLayer layer) {
    return info(layer).raw;
}
std::string_view glyphs(ModifierLayer layer) {
    return info(layer).glyphs;
}
std::string_view displayName(ModifierLayer layer) {
    return info(layer).displayName;
}

std::optional<ModifierLayer> modifierLayerFromString(std::string_view raw) {
    for (ModifierLayer layer : kAllModifierLayers)
        if (toString(layer) == raw) return layer;
    return std::nullopt;
}

} // namespace quillon::core
