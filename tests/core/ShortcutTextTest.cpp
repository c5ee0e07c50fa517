#include "core/palette/AppShortcuts.h"
#include "core/palette/ShortcutText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace quillon::core;

namespace {

TEST(ShortcutText, GlyphTextsReadWithDesktopModifierNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"⇧⌘K", "Ctrl+Shift+K"},
        {"⌘⌥F", "Ctrl+Alt+F"},
        {"⌥⌘F", "Ctrl+Alt+F"},
        {"⌃⌥⇧⌘K", "Meta+Ctrl+Alt+Shift+K"},
        {"⌥⌘1–5", "Ctrl+Alt+1–5"},
        {"⌘1 – ⌘9", "Ctrl+1 – Ctrl+9"},
        {"⌘← / ⌘→", "Ctrl+← / Ctrl+→"},
        {"⌘⏎", "Ctrl+Return"},
        {"⏎ / A", "Return / A"},
        {"⇧A", "Shift+A"},
        {"⌘,", "Ctrl+,"},
        {"⌥Space", "Alt+Space"},
        {"J / K / L", "J / K / L"},
        {"< / >", "< / >"},
        {"Fire the active logging palette's ⌘-layer tag", "Fire the active logging palette's Ctrl-layer tag"},
        {"(⌘O above is session-only)", "(Ctrl+O above is session-only)"},
        {"mirrors ⌥⌘C)", "mirrors Ctrl+Alt+C)"},
        {"⌘", "Ctrl"},
        {"", ""},
    };
    for (const auto& [glyphs, shown] : cases)
        EXPECT_EQ(shortcutText(glyphs), shown) << glyphs;
}

TEST(ShortcutText, NoCatalogueTextKeepsAModifierGlyph) {
    for (const auto& entry : AppShortcuts::all())
        for (const std::string& text : {entry.keys, entry.label})
            for (const char* glyph : {"⌘", "⌥", "⌃", "⇧", "⏎"})
                EXPECT_EQ(shortcutText(text).find(glyph), std::string::npos) << text;
}

} // namespace
