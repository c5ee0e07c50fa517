#include "core/palette/AppShortcuts.h"

#include "core/common/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillon::core {

namespace {

using Entry = AppShortcuts::Entry;

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSystemChords{{
    {"⌘Q", "Quit Quillon"},
    {"⌘W", "Close the window"},
    {"⌘M", "Minimize the window"},
    {"⌘H", "Hide Quillon"},
    {"⌘,", "Open Settings"},
}};

constexpr std::array<std::string_view, 4> kModifierGlyphs{"⌃", "⌥", "⇧", "⌘"};

std::vector<Entry> buildAll() {
    std::vector<std::string> tagChords;
    for (char digit = '1'; digit <= '9'; ++digit)
        tagChords.push_back(std::string("⌘") + digit);
    return {
        {"Navigation", "⌘O", "Open a folder / vault root", {"⌘O"}},
        {"Navigation", "⌥⌘1–5", "Go to Browse / Reel / Log & Rename / Ingest / Duplicates",
         {"⌥⌘1", "⌥⌘2", "⌥⌘3", "⌥⌘4", "⌥⌘5"}},
        {"Navigation", "⌘⌥F", "Show / hide the filter panel", {"⌥⌘F"}},
        {"Navigation", "⌘J", "Jump to the active clip in the grid", {"⌘J"}},
        {"Navigation", "⌘← / ⌘→", "Previous / next clip", {"⌘←", "⌘→"}},
        {"Navigation", "⌘R", "Refresh the sidebar + volumes", {"⌘R"}},
        {"Navigation", "⌘A", "Select every clip in the grid", {"⌘A"}},
        {"Navigation", "⌘N", "New Project… (File menu)", {"⌘N"}},
        {"Navigation", "⇧⌘O", "Add Location… — pinned across launches (⌘O above is session-only)", {"⇧⌘O"}},
        {"Navigation", "↑ / ↓", "Move the selection (lists)", {}},
        {"Playback", "Space", "Play / pause the preview", {}},
        {"Playback", ", / .", "Seek back / forward (amount in Settings)", {}},
        {"Playback", "J / K / L", "Shuttle: reverse · pause · forward", {}},
        {"Playback", "← / →", "Step / seek (when the player is focused)", {}},
        {"Playback", "M", "Drop a marker at the playhead (opens its editor)", {}},
        {"Playback", "End", "Drop a marker at the playhead (same as M)", {}},
        {"Playback", "⇧M", "Jump to the next marker (wraps)", {}},
        {"Playback", "< / >",
         "Previous / next key section — markers + segment in/out (seeks like , / . when the clip has none)", {}},
        {"Playback", "I", "Set a segment in-point at the playhead", {}},
        {"Playback", "O", "Complete the segment: in → out (opens its editor)", {}},
        {"Review & Rating", "1 – 5", "Rate the clip + advance (0 clears)", {}},
        {"Review & Rating", "⇧⌘F", "Flag (pick) the selection", {"⇧⌘F"}},
        {"Review & Rating", "⇧⌘X", "Reject the selection", {"⇧⌘X"}},
        {"Log & Rename — capture", "G", "Good take (pick + 5★)", {}},
        {"Log & Rename — capture", "B", "Bad take (reject + 1★)", {}},
        {"Log & Rename — capture", "1 – 9", "Pick the Nth action chip", {}},
        {"Log & Rename — capture", "⏎",
         "Commit the focused field (code entry, or the pending-suggestion review cursor)", {}},
        {"Log & Rename — capture", "⌘⏎",
         "Confirm AI suggestions — this clip, or each selected clip's own when several are selected (Suggest tab)",
         {}},
        {"Log & Rename — capture", "⌥← / ⌥→", "Jump to prev / next clip with AI suggestions", {}},
        {std::string(AppShortcuts::kTaggingGroup), "⌘1 – ⌘9", "Fire the active logging palette's ⌘-layer tag",
         std::move(tagChords)},
        {"Files & Export", "⇧⌘B", "Write sidecars for everything in view", {"⇧⌘B"}},
        {"Files & Export", "⇧⌘E", "Export FCPXML of the current filter", {"⇧⌘E"}},
        {"Files & Export", "⇧⌘R", "Reveal the selected clip in Finder", {"⇧⌘R"}},
        {"Files & Export", "⌥⌘C", "Copy File Path (Edit menu — mirrors Finder's ⌥⌘C)", {"⌥⌘C"}},
        {"Files & Export", "⌘⏎", "Apply the batch rename (Rename tab)", {"⌘⏎"}},
        {"AI", "⇧⌘P", "Prepare suggestions (visible clips)", {"⇧⌘P"}},
        {"AI", "⌥⌘R", "Re-reason the selected clip", {"⌥⌘R"}},
        {"Tools & Windows", "⇧⌘I", "Jump to Ingest", {"⇧⌘I"}},
        {"Tools & Windows", "⇧⌘K", "Logging Palette", {"⇧⌘K"}},
        {"Tools & Windows", "⇧⌘T", "Transcript Theater", {"⇧⌘T"}},
        {"Tools & Windows", "⌘⌥M", "Show / hide the metadata panel", {"⌥⌘M"}},
        {"Tools & Windows", "⌘⌥L", "Toggle LOG view (log→Rec.709 correction, everywhere)", {"⌥⌘L"}},
        {"Subject Review", "↑ / ↓", "Move the focused subject", {}},
        {"Subject Review", "← / →", "Move the focused instance", {}},
        {"Subject Review", "⏎ / A", "Confirm the focused instance", {}},
        {"Subject Review", "X", "Reject the focused instance", {}},
        {"Subject Review", "⇧A", "Confirm all instances for the focused subject", {}},
        {"Subject Review", "⇧X", "Reject all instances for the focused subject", {}},
    };
}

bool isTagging(const Entry& entry) {
    return entry.group == AppShortcuts::kTaggingGroup;
}

} // namespace

std::string AppShortcuts::Entry::id() const {
    return group + "|" + keys + "|" + label;
}

const std::vector<std::string>& AppShortcuts::groupOrder() {
    static const std::vector<std::string> order{
        "Navigation",     "Playback", "Review & Rating", "Log & Rename — capture", std::string(kTaggingGroup),
        "Files & Export", "AI",       "Tools & Windows", "Subject Review",
    };
    return order;
}

const std::vector<AppShortcuts::Entry>& AppShortcuts::all() {
    static const std::vector<Entry> entries = buildAll();
    return entries;
}

const std::set<std::string>& AppShortcuts::hardReservedChords() {
    static const std::set<std::string> chords = [] {
        std::set<std::string> set;
        for (const Entry& entry : all())
            if (!isTagging(entry)) set.insert(entry.chords.begin(), entry.chords.end());
        for (const auto& [chord, reason] : kSystemChords)
            set.emplace(chord);
        return set;
    }();
    return chords;
}

const std::map<std::string, std::string>& AppShortcuts::softReservedReasons() {
    static const std::map<std::string, std::string> reasons{
        {"M", "Drop a marker at the playhead"},
        {"⇧M", "Jump to the next marker"},
        {"End", "Drop a marker at the playhead"},
        {"I", "Set a segment in-point"},
        {"O", "Complete the segment (in → out)"},
    };
    return reasons;
}

std::string AppShortcuts::displayKey(std::string_view key) {
    if (key == "space") return "Space";
    if (key == "end") return "End";
    return text::uppercased(key);
}

std::string AppShortcuts::chord(ModifierLayer layer, std::string_view key) {
    std::string_view prefix;
    switch (layer) {
    case ModifierLayer::base: break;
    case ModifierLayer::shift: prefix = "⇧"; break;
    case ModifierLayer::command: prefix = "⌘"; break;
    case ModifierLayer::option: prefix = "⌥"; break;
    case ModifierLayer::control: prefix = "⌃"; break;
    case ModifierLayer::commandShift: prefix = "⇧⌘"; break;
    }
    return std::string(prefix) + displayKey(key);
}

bool AppShortcuts::isCanonicalChord(std::string_view chord) {
    std::string_view rest = chord;
    for (std::string_view glyph : kModifierGlyphs)
        if (rest.starts_with(glyph)) rest.remove_prefix(glyph.size());
    if (text::graphemeCount(rest) != 1) return false;
    if (std::find(kModifierGlyphs.begin(), kModifierGlyphs.end(), rest) != kModifierGlyphs.end()) return false;
    return chord.find("⌘") != std::string_view::npos;
}

std::vector<std::string> AppShortcuts::duplicateChords(const std::vector<Entry>& entries) {
    std::map<std::string, int> counts;
    for (const Entry& entry : entries)
        for (const std::string& chord : entry.chords)
            ++counts[text::nfc(chord)];
    std::vector<std::string> duplicates;
    for (const auto& [chord, count] : counts)
        if (count > 1) duplicates.push_back(chord);
    return duplicates;
}

bool AppShortcuts::isHardReservedChord(std::string_view chord) {
    return hardReservedChords().contains(text::nfc(chord));
}

std::string AppShortcuts::hardReason(std::string_view chord) {
    const std::string wanted = text::nfc(chord);
    for (const Entry& entry : all()) {
        if (isTagging(entry)) continue;
        if (std::find(entry.chords.begin(), entry.chords.end(), wanted) != entry.chords.end()) return entry.label;
    }
    for (const auto& [systemChord, reason] : kSystemChords)
        if (systemChord == wanted) return std::string(reason);
    return "a system shortcut";
}

std::optional<AppShortcuts::Reservation> AppShortcuts::reservation(ModifierLayer layer, std::string_view key) {
    if (layer == ModifierLayer::base || layer == ModifierLayer::shift) {
        if (key == "space") return Reservation{ReservedTier::hard, "Play / pause the preview"};
        if (key == ",") return Reservation{ReservedTier::hard, "Seek backward"};
        if (key == ".") return Reservation{ReservedTier::hard, "Seek forward"};
    }
    const std::string built = text::nfc(chord(layer, key));
    if (isHardReservedChord(built)) return Reservation{ReservedTier::hard, hardReason(built)};
    const auto& soft = softReservedReasons();
    if (auto it = soft.find(built); it != soft.end()) return Reservation{ReservedTier::soft, it->second};
    return std::nullopt;
}

} // namespace quillon::core
