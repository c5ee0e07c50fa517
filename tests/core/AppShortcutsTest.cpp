#include "core/palette/AppShortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quillon::core;
using Entry = AppShortcuts::Entry;
using Tier = AppShortcuts::ReservedTier;
using Strings = std::vector<std::string>;

namespace {

TEST(AppShortcuts, RowsFallIntoTheNineGroupsInOrderWithDistinctIdentities) {
    const auto& order = AppShortcuts::groupOrder();
    ASSERT_EQ(order, (Strings{"Navigation", "Playback", "Review & Rating", "Log & Rename — capture",
                              "Tagging (profile keys)", "Files & Export", "AI", "Tools & Windows", "Subject Review"}));
    const auto& all = AppShortcuts::all();
    ASSERT_EQ(all.size(), 48u);

    // Rows of one group are contiguous and groups appear in the display order.
    std::vector<std::size_t> groupIndexOfRow;
    for (const Entry& entry : all) {
        auto it = std::find(order.begin(), order.end(), entry.group);
        ASSERT_NE(it, order.end()) << entry.group;
        groupIndexOfRow.push_back(static_cast<std::size_t>(it - order.begin()));
    }
    EXPECT_TRUE(std::is_sorted(groupIndexOfRow.begin(), groupIndexOfRow.end()));
    std::map<std::string, int> perGroup;
    for (const Entry& entry : all)
        ++perGroup[entry.group];
    const std::vector<int> expected{10, 10, 3, 6, 1, 5, 2, 5, 6};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(perGroup[order[i]], expected[i]) << order[i];

    std::set<std::string> ids;
    for (const Entry& entry : all)
        EXPECT_TRUE(ids.insert(entry.id()).second) << entry.id();
    EXPECT_EQ(all.front().id(), "Navigation|⌘O|Open a folder / vault root");
    // The same keys text in two groups is two rows.
    EXPECT_EQ(all[27].keys, "⌘⏎");
    EXPECT_EQ(all[34].keys, "⌘⏎");
    EXPECT_NE(all[27].id(), all[34].id());
    EXPECT_TRUE(all[27].chords.empty());
    EXPECT_EQ(all[34].chords, Strings{"⌘⏎"});
}

TEST(AppShortcuts, ChordsAreCanonicalAndNoChordBelongsToTwoRows) {
    const auto& all = AppShortcuts::all();
    EXPECT_EQ(all[29].group, "Tagging (profile keys)");
    EXPECT_EQ(all[29].chords, (Strings{"⌘1", "⌘2", "⌘3", "⌘4", "⌘5", "⌘6", "⌘7", "⌘8", "⌘9"}));
    EXPECT_EQ(all[1].chords, (Strings{"⌥⌘1", "⌥⌘2", "⌥⌘3", "⌥⌘4", "⌥⌘5"}));
    for (const Entry& entry : all)
        for (const std::string& chord : entry.chords)
            EXPECT_TRUE(AppShortcuts::isCanonicalChord(chord)) << chord;
    // The keys text may spell the modifiers in another order than the chord.
    EXPECT_EQ(all[2].keys, "⌘⌥F");
    EXPECT_EQ(all[2].chords, Strings{"⌥⌘F"});
    EXPECT_TRUE(AppShortcuts::duplicateChords(all).empty());
}

TEST(AppShortcuts, CanonicalChordsNeedTheGlyphOrderOneKeyAndCommand) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"⌥⌘F", true}, {"⇧⌘⏎", true}, {"⌃⌥⇧⌘K", true}, {"⌘,", true}, {"⌘←", true},
        {"⌘⌥F", false}, // wrong order
        {"⇧F", false},  // no command
        {"⌘", false},   // no key
        {"⌘⌘", false},  // the key is a modifier
        {"⌘AB", false}, // two key characters
        {"", false},    {"⇧⇧⌘A", false},
    };
    for (const auto& [chord, canonical] : cases)
        EXPECT_EQ(AppShortcuts::isCanonicalChord(chord), canonical) << chord;
}

TEST(AppShortcuts, DuplicateChordsCountEveryListing) {
    const Entry first = AppShortcuts::all().front();
    EXPECT_EQ(AppShortcuts::duplicateChords({first, first}), Strings{"⌘O"});
    EXPECT_EQ(AppShortcuts::duplicateChords({Entry{"Navigation", "⌘A", "x", {"⌘A", "⌘A"}}}), Strings{"⌘A"});
    EXPECT_EQ(AppShortcuts::duplicateChords({Entry{"A", "k", "x", {"⌘Z", "⌘B"}}, Entry{"B", "k", "y", {"⌘B", "⌘Z"}},
                                             Entry{"C", "k", "z", {"⌘B", "⌘C"}}}),
              (Strings{"⌘B", "⌘Z"}));
    EXPECT_TRUE(AppShortcuts::duplicateChords({}).empty());
}

TEST(AppShortcuts, HardReservedChordsAreTheRowsOutsideTaggingPlusTheSystemChords) {
    const auto& hard = AppShortcuts::hardReservedChords();
    EXPECT_EQ(hard.size(), 33u);
    for (const char* chord : {"⌘Q", "⌘W", "⌘M", "⌘H", "⌘,", "⌥⌘3", "⌘⏎", "⌥⌘L", "⇧⌘O"})
        EXPECT_TRUE(AppShortcuts::isHardReservedChord(chord)) << chord;
    for (const char* chord : {"⌘1", "⌘9", "M", "⌘Z", "⌘⌥F"})
        EXPECT_FALSE(AppShortcuts::isHardReservedChord(chord)) << chord;
    EXPECT_EQ(AppShortcuts::hardReason("⌘H"), "Hide Quillon");
    EXPECT_EQ(AppShortcuts::hardReason("⌘,"), "Open Settings");
    EXPECT_EQ(AppShortcuts::hardReason("⌃⌘Z"), "a system shortcut");
    // Only the row that holds a chord names it; the tagging row never does.
    EXPECT_EQ(AppShortcuts::hardReason("⌘⏎"), "Apply the batch rename (Rename tab)");
    EXPECT_EQ(AppShortcuts::hardReason("⌘1"), "a system shortcut");
}

TEST(AppShortcuts, ReservationOfAKeyOnALayer) {
    using R = AppShortcuts::Reservation;
    struct Case {
        ModifierLayer layer;
        std::string key;
        std::optional<R> expected;
    };
    const std::vector<Case> cases{
        {ModifierLayer::command, "o", R{Tier::hard, "Open a folder / vault root"}},
        {ModifierLayer::command, "q", R{Tier::hard, "Quit Quillon"}},
        {ModifierLayer::command, "h", R{Tier::hard, "Hide Quillon"}},
        {ModifierLayer::command, "3", std::nullopt}, // the tagging keys belong to the palette
        {ModifierLayer::command, "space", std::nullopt},
        {ModifierLayer::command, "←", R{Tier::hard, "Previous / next clip"}},
        {ModifierLayer::base, "m", R{Tier::soft, "Drop a marker at the playhead"}},
        {ModifierLayer::shift, "m", R{Tier::soft, "Jump to the next marker"}},
        {ModifierLayer::base, "end", R{Tier::soft, "Drop a marker at the playhead"}},
        {ModifierLayer::base, "i", R{Tier::soft, "Set a segment in-point"}},
        {ModifierLayer::base, "o", R{Tier::soft, "Complete the segment (in → out)"}},
        {ModifierLayer::base, "g", std::nullopt},
        {ModifierLayer::base, "space", R{Tier::hard, "Play / pause the preview"}},
        {ModifierLayer::shift, "space", R{Tier::hard, "Play / pause the preview"}},
        {ModifierLayer::base, ",", R{Tier::hard, "Seek backward"}},
        {ModifierLayer::shift, ".", R{Tier::hard, "Seek forward"}},
        {ModifierLayer::commandShift, "f", R{Tier::hard, "Flag (pick) the selection"}},
        {ModifierLayer::commandShift, "o", R{Tier::hard, "Add Location… — pinned across launches (⌘O above is session-only)"}},
        {ModifierLayer::control, "m", std::nullopt},
        // Option-command chords are never built from one layer.
        {ModifierLayer::option, "f", std::nullopt},
        // "M" on the base layer is soft, but upper-case input is not the normal form and stays "M" too.
        {ModifierLayer::base, "M", R{Tier::soft, "Drop a marker at the playhead"}},
        {ModifierLayer::base, "Space", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppShortcuts::reservation(c.layer, c.key), c.expected)
            << toString(c.layer) << ":" << c.key;
}

TEST(AppShortcuts, ChordOfALayerAndKey) {
    EXPECT_EQ(AppShortcuts::chord(ModifierLayer::commandShift, "k"), "⇧⌘K");
    EXPECT_EQ(AppShortcuts::chord(ModifierLayer::control, "end"), "⌃End");
    EXPECT_EQ(AppShortcuts::chord(ModifierLayer::option, "space"), "⌥Space");
    EXPECT_EQ(AppShortcuts::chord(ModifierLayer::base, ","), ",");
    EXPECT_EQ(AppShortcuts::chord(ModifierLayer::shift, "é"), "⇧É");
    EXPECT_EQ(AppShortcuts::displayKey("SPACE"), "SPACE");
}

} // namespace
