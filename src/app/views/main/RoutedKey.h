#pragma once

#include "core/palette/ModifierLayer.h"

#include <optional>
#include <string>

class QKeyEvent;

namespace quillon::app {

// A key press as the key router reads it: the classic key codes of Tab (48), Space (49), Escape (53)
// and End (119), the text with and without the command modifiers, the modifiers, the palette layer and
// the palette binding token.
struct RoutedKey {
    static constexpr int tabCode = 48;
    static constexpr int spaceCode = 49;
    static constexpr int escapeCode = 53;
    static constexpr int endCode = 119;

    int qtKey = 0;
    int keyCode = -1; // one of the codes above, else -1
    std::string characters;
    std::string charactersIgnoringModifiers; // Ctrl, Alt and Meta stripped; Shift kept
    bool shift = false;
    bool command = false; // Ctrl
    bool option = false;  // Alt
    bool control = false; // Meta
    core::ModifierLayer layer = core::ModifierLayer::base;
    std::optional<std::string> token;

    static RoutedKey from(const QKeyEvent& event);
    // Command with Shift, Command, Option, Control, Shift alone, else base.
    static core::ModifierLayer layerOf(bool shift, bool command, bool option, bool control);
};

} // namespace quillon::app
