#pragma once

#include <string>

namespace quillon::index {

// The modifier keys held during a key press.
struct LogKeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const LogKeyModifiers&) const = default;
};

// One key press as keyboard logging reads it, independent of the windowing toolkit: which key was
// pressed where its place on the keyboard matters, the text it produced and the modifiers held.
struct LogKeyEvent {
    enum class Key {
        other,    // any other key: only `characters` count
        space,    // the space bar
        end,      // the End key
        digitRow, // a digit key of the main keyboard row; `digit` says which
        keypad,   // a digit key of the numeric keypad; `digit` says which
    };

    Key key = Key::other;
    char digit = 0;         // '0' to '9' for digitRow and keypad; any other value is read as no digit
    std::string characters; // UTF-8 text the key produced with the modifiers held
    LogKeyModifiers modifiers;

    static LogKeyEvent text(std::string characters, LogKeyModifiers modifiers = {}) {
        return {Key::other, 0, std::move(characters), modifiers};
    }
    static LogKeyEvent digitRowKey(char digit, std::string characters, LogKeyModifiers modifiers = {}) {
        return {Key::digitRow, digit, std::move(characters), modifiers};
    }
    static LogKeyEvent keypadKey(char digit, LogKeyModifiers modifiers = {}) {
        return {Key::keypad, digit, std::string(1, digit), modifiers};
    }

    bool operator==(const LogKeyEvent&) const = default;
};

} // namespace quillon::index
