#pragma once

#include <string>
#include <string_view>

namespace quillon::core {

// The words shown to people for a key text written with the modifier glyphs: command, option, control and
// shift become Ctrl, Alt, Meta and Shift, joined with "+" in the desktop's order ("⇧⌘K" -> "Ctrl+Shift+K"),
// and the return glyph becomes "Return". A modifier that names a layer rather than a key ("⌘-layer") keeps
// no "+". Every other character is kept, so texts that mix keys and words ("⌘1 – ⌘9", "mirrors ⌥⌘C")
// read the same way. Chords stored or compared by the program keep their glyphs; this is for display only.
std::string shortcutText(std::string_view glyphText);

} // namespace quillon::core
