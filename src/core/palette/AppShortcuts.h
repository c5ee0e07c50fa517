#pragma once

#include "core/palette/ModifierLayer.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The catalogue of the application's fixed keyboard shortcuts. It installs nothing: it describes the keys
// for the shortcuts panel and tells the palette editor which keys the application already uses.
//
// A chord is a run of the modifier glyphs "⌃", "⌥", "⇧", "⌘" (in that canonical order) followed by the key's
// display text; chords compare by canonical text equality. All values are built once, thread-safely, and
// never change.
class AppShortcuts {
public:
    AppShortcuts() = delete;

    struct Entry {
        std::string group;
        std::string keys; // as shown; may name several keys ("⌘← / ⌘→")
        std::string label;
        std::vector<std::string> chords; // the canonical chords the row occupies

        // group "|" keys "|" label
        std::string id() const;
        bool operator==(const Entry&) const = default;
    };

    enum class ReservedTier { hard, soft };

    struct Reservation {
        ReservedTier tier = ReservedTier::hard;
        std::string reason; // what already uses the key
        bool operator==(const Reservation&) const = default;
    };

    static constexpr std::string_view kTaggingGroup = "Tagging (profile keys)";

    static const std::vector<std::string>& groupOrder();
    static const std::vector<Entry>& all();
    // Every chord of every row outside the tagging group, plus the five system chords.
    static const std::set<std::string>& hardReservedChords();
    static const std::map<std::string, std::string>& softReservedReasons();

    // The layer's canonical prefix followed by displayKey(key).
    static std::string chord(ModifierLayer layer, std::string_view key);
    // "space" -> "Space", "end" -> "End", anything else upper-cased (case-sensitive match on the normal form).
    static std::string displayKey(std::string_view key);
    static bool isCanonicalChord(std::string_view chord);
    // The chords listed more than once across the entries, sorted, each once.
    static std::vector<std::string> duplicateChords(const std::vector<Entry>& entries);
    static bool isHardReservedChord(std::string_view chord);
    // For a key the palette editor is about to bind on a layer; none when the key is free.
    static std::optional<Reservation> reservation(ModifierLayer layer, std::string_view key);
    // The label of the first non-tagging row holding the chord, else the system chord's words.
    static std::string hardReason(std::string_view chord);
};

} // namespace quillon::core
