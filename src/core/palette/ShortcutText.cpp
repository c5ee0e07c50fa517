#include "core/palette/ShortcutText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quillon::core {

namespace {

struct Modifier {
    std::string_view glyph;
    std::string_view name;
};

// In the order the desktop writes them.
constexpr std::array<Modifier, 4> kModifiers{{
    {"⌃", "Meta"},
    {"⌘", "Ctrl"},
    {"⌥", "Alt"},
    {"⇧", "Shift"},
}};

constexpr std::string_view kReturnGlyph = "⏎";

std::size_t modifierAt(std::string_view text) {
    for (std::size_t i = 0; i < kModifiers.size(); ++i)
        if (text.starts_with(kModifiers[i].glyph)) return i;
    return kModifiers.size();
}

std::size_t codePointLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size());
}

bool isAsciiAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The key that follows a run of modifiers: a word of letters and digits, or one character.
std::size_t keyLength(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.front() == '-') return 0;
    if (!isAsciiAlnum(text.front())) return codePointLength(text);
    std::size_t length = 0;
    while (length < text.size() && isAsciiAlnum(text[length]))
        ++length;
    return length;
}

std::string keyName(std::string_view key) {
    return key == kReturnGlyph ? std::string("Return") : std::string(key);
}

} // namespace

std::string shortcutText(std::string_view glyphText) {
    std::string out;
    std::string_view rest = glyphText;
    while (!rest.empty()) {
        if (modifierAt(rest) == kModifiers.size()) {
            if (rest.starts_with(kReturnGlyph)) {
                out += keyName(kReturnGlyph);
                rest.remove_prefix(kReturnGlyph.size());
                continue;
            }
            const std::size_t length = codePointLength(rest);
            out.append(rest.substr(0, length));
            rest.remove_prefix(length);
            continue;
        }
        std::array<bool, kModifiers.size()> held{};
        for (std::size_t m; (m = modifierAt(rest)) < kModifiers.size();) {
            held[m] = true;
            rest.remove_prefix(kModifiers[m].glyph.size());
        }
        std::string combination;
        for (std::size_t i = 0; i < kModifiers.size(); ++i) {
            if (!held[i]) continue;
            if (!combination.empty()) combination += '+';
            combination += kModifiers[i].name;
        }
        if (const std::size_t length = keyLength(rest); length > 0) {
            combination += '+';
            combination += keyName(rest.substr(0, length));
            rest.remove_prefix(length);
        }
        out += combination;
    }
    return out;
}

} // namespace quillon::core
