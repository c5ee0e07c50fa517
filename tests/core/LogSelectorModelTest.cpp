#include "core/palette/LogSelectorProfile.h"
#include "core/common/Text.h"

#include <gtest/gtest.h>

using namespace quillon::core;

namespace {

TEST(FieldSlug, NormalisesKeysAndIds) {
    const struct {
        const char* input;
        const char* slug;
    } cases[] = {
        {"Shot Size", "shot-size"},
        {"  Camera__Move  ", "camera-move"},
        {"Players / People", "players-people"},
        {"#1 Pick!", "1-pick"},
        {"Größe", "größe"},
        {"---", ""},
        {"", ""},
        {"a\tb\nc", "abc"},            // other white space and line breaks are dropped
        {"Ⅻ Roman", "ⅻ-roman"},        // a numeric letter is kept
        {"½ time", "½-time"},          // a character with a numeric type is kept
        {"x\u00A0y", "xy"},            // no-break space is not a plain space
        {"e\u0301cole", "\u00E9cole"}, // decomposed input gives the composed slug
        {"ÉCOLE", "\u00E9cole"},
        {"日本 語", "日本-語"},
        {"-_ a - b _-", "a-b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldDef::slug(c.input), c.slug) << "input: " << c.input;
}

TEST(FieldDef, ConstructorNormalisesAndFillsDefaultsFromTheKind) {
    const FieldDef select({.key = "Shot Size", .label = " Shot ", .kind = FieldKind::select});
    EXPECT_EQ(select.key, "shot-size");
    EXPECT_EQ(select.label, " Shot ");
    EXPECT_EQ(select.target, FieldTarget::logField);
    EXPECT_FALSE(select.aiAllowNewValues);
    EXPECT_TRUE(select.isSpecial());

    const FieldDef text({.key = "note", .label = "Note", .kind = FieldKind::text});
    EXPECT_EQ(text.target, FieldTarget::note);
    EXPECT_TRUE(text.aiAllowNewValues);
    EXPECT_FALSE(text.isSpecial());

    const FieldDef explicitNew(
        {.key = "s", .label = "S", .kind = FieldKind::select, .aiAllowNewValues = true});
    EXPECT_TRUE(explicitNew.aiAllowNewValues);

    const FieldDef mapped({.key = "shot",
                           .label = "Shot",
                           .kind = FieldKind::select,
                           .aiGuidance = "  keep spaces  ",
                           .standardProperty = "  xmpDM:shotSize \n"});
    EXPECT_EQ(mapped.standardProperty, "xmpDM:shotSize");
    EXPECT_EQ(mapped.aiGuidance, "  keep spaces  ");
    EXPECT_FALSE(mapped.isSpecial()); // maps to a standard property

    const FieldDef blankProperty({.key = "x", .label = "X", .standardProperty = "   "});
    EXPECT_FALSE(blankProperty.standardProperty.has_value());
}

TEST(FieldDef, AppendingOptionTrimsAndRefusesCaseInsensitiveDuplicates) {
    const FieldDef wide({.key = "shot", .label = "Shot", .kind = FieldKind::select, .options = {"wide"}});
    EXPECT_FALSE(wide.appendingOption("  Wide  ").has_value());
    EXPECT_FALSE(wide.appendingOption(" \n ").has_value());

    const FieldDef close({.key = "shot", .label = "Shot", .kind = FieldKind::select, .options = {"Close"}});
    const auto appended = close.appendingOption("  Wide ");
    ASSERT_TRUE(appended.has_value());
    EXPECT_EQ(appended->options, (std::vector<std::string>{"Close", "Wide"}));
    FieldDef expected = close;
    expected.options.push_back("Wide");
    EXPECT_EQ(*appended, expected); // nothing else changes

    const FieldDef german({.key = "k", .label = "K", .kind = FieldKind::select, .options = {"STRASSE"}});
    EXPECT_FALSE(german.appendingOption("straße").has_value()); // full case folding
}

TEST(FieldKind, NormalizeValuesPerKind) {
    const struct {
        FieldKind kind;
        const char* raw;
        std::optional<std::string> expected;
    } cases[] = {
        {FieldKind::rating, " 4 ", "4"},
        {FieldKind::rating, "0", "0"},
        {FieldKind::rating, "+3", "3"},
        {FieldKind::rating, "03", "3"},
        {FieldKind::rating, "-0", "0"},
        {FieldKind::rating, "6", std::nullopt},
        {FieldKind::rating, "-1", std::nullopt},
        {FieldKind::rating, "3.5", std::nullopt},
        {FieldKind::rating, "four", std::nullopt},
        {FieldKind::rating, "+-3", std::nullopt},
        {FieldKind::rating, "+", std::nullopt},
        {FieldKind::rating, "99999999999999999999999", std::nullopt},
        {FieldKind::toggle, "Yes", "true"},
        {FieldKind::toggle, "ON", "true"},
        {FieldKind::toggle, "1", "true"},
        {FieldKind::toggle, "N", "false"},
        {FieldKind::toggle, "off", "false"},
        {FieldKind::toggle, "maybe", std::nullopt},
        {FieldKind::number, "2.50", "2.5"},
        {FieldKind::number, "1e3", "1000"},
        {FieldKind::number, "3.0", "3"},
        {FieldKind::number, "-12", "-12"},
        {FieldKind::number, "1e15", "1e+15"},
        {FieldKind::number, "0x10", "16"},
        {FieldKind::number, "inf", "inf"},
        {FieldKind::number, "1,5", std::nullopt},
        {FieldKind::number, "abc", std::nullopt},
        {FieldKind::number, "12abc", std::nullopt},
        {FieldKind::text, "  hello  ", "hello"},
        {FieldKind::text, "   ", std::nullopt},
        {FieldKind::select, "\n CU \t", "CU"},
        {FieldKind::players, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize(c.kind, c.raw), c.expected) << toString(c.kind) << " '" << c.raw << "'";
}

TEST(FieldKind, RawValuesRoundTripAndPropertiesFollowTheTable) {
    for (FieldKind kind : kAllFieldKinds)
        EXPECT_EQ(fieldKindFromString(toString(kind)), kind);
    for (FieldTarget target : kAllFieldTargets)
        EXPECT_EQ(fieldTargetFromString(toString(target)), target);
    EXPECT_EQ(toString(FieldKind::multiSelect), "multi_select");
    EXPECT_EQ(toString(FieldKind::aiDescription), "ai_description");
    EXPECT_EQ(toString(FieldTarget::colorLabel), "color_label");
    EXPECT_FALSE(fieldKindFromString("Select").has_value());
    EXPECT_FALSE(fieldKindFromString("multiSelect").has_value());
    EXPECT_FALSE(fieldTargetFromString("clip_name").has_value());

    EXPECT_FALSE(isSpecial(FieldKind::keywords));
    EXPECT_TRUE(isSpecial(FieldKind::select));
    EXPECT_TRUE(isSpecial(FieldKind::aiDescription));
    EXPECT_TRUE(isMultiValue(FieldKind::players));
    EXPECT_FALSE(isMultiValue(FieldKind::select));
    EXPECT_TRUE(usesOptions(FieldKind::multiSelect));
    EXPECT_FALSE(defaultAIAllowNewValues(FieldKind::subject));
    EXPECT_EQ(defaultTarget(FieldKind::flag), FieldTarget::reviewFlag);
    EXPECT_EQ(displayName(FieldKind::players), "Players / people");
    EXPECT_TRUE(isSpecial(FieldTarget::logField));
    EXPECT_FALSE(isSpecial(FieldTarget::tags));
}

TEST(KeyBindings, ConstructorsNormaliseKeysAndFieldKeys) {
    const KeyBinding b(ModifierLayer::shift, " A ", BindingAction::stamp("Shot Size", "CU"));
    EXPECT_EQ(b.key, "a");
    EXPECT_EQ(b.id(), "shift:a");
    ASSERT_EQ(b.actions.size(), 1u);
    EXPECT_EQ(b.actions[0].kind, BindingAction::Kind::stamp);
    EXPECT_EQ(b.actions[0].fieldKey, "shot-size");
    EXPECT_EQ(b.actions[0].value, "CU");
    EXPECT_FALSE(b.actions[0].lookupTableID.has_value());

    EXPECT_EQ(KeyBinding(ModifierLayer::base, "a\n", std::vector<BindingAction>{}).key, "a");
    EXPECT_EQ(KeyBinding::normalizeKey("   "), "");

    const auto replace = BindingAction::codeReplace("Players", "Roster 2026");
    EXPECT_EQ(replace.kind, BindingAction::Kind::codeReplace);
    EXPECT_EQ(replace.fieldKey, "players");
    EXPECT_FALSE(replace.value.has_value());
    EXPECT_EQ(replace.lookupTableID, "Roster 2026");

    const CodeLayer layer(ModifierLayer::shift, "Players", "t1");
    EXPECT_EQ(layer.fieldKey, "players");
    EXPECT_EQ(layer.lookupTableID, "t1");
}

TEST(KeyBindings, LayerAndKindRawValues) {
    EXPECT_FALSE(modifierLayerFromString("Shift").has_value());
    EXPECT_EQ(modifierLayerFromString("command_shift"), ModifierLayer::commandShift);
    for (ModifierLayer layer : kAllModifierLayers)
        EXPECT_EQ(modifierLayerFromString(toString(layer)), layer);
    EXPECT_EQ(displayName(ModifierLayer::commandShift), "⌘⇧ Command-Shift");
    EXPECT_EQ(glyphs(ModifierLayer::base), "");
    EXPECT_EQ(toString(BindingAction::Kind::codeReplace), "codeReplace");
    EXPECT_FALSE(bindingActionKindFromString("code_replace").has_value());
    EXPECT_EQ(bindingActionKindFromString("keyword"), BindingAction::Kind::keyword);
}

LogSelectorProfile profileWithFields(std::vector<FieldDef> fields) {
    return LogSelectorProfile({.name = "Test", .fields = std::move(fields)});
}

TEST(LogSelectorProfile, IdComesFromIdOrNameAndFieldsAreSortedStably) {
    EXPECT_EQ(LogSelectorProfile({.name = "My Sports Palette!"}).id, "my-sports-palette");
    EXPECT_EQ(LogSelectorProfile({.id = "", .name = "Named"}).id, "");
    EXPECT_EQ(LogSelectorProfile({.id = "Given ID", .name = "Named"}).id, "given-id");

    const auto p = profileWithFields({FieldDef({.key = "two-a", .label = "", .order = 2}),
                                      FieldDef({.key = "zero", .label = "", .order = 0}),
                                      FieldDef({.key = "two-b", .label = "", .order = 2}),
                                      FieldDef({.key = "one", .label = "", .order = 1})});
    std::vector<std::string> keys;
    for (const auto& f : p.fields)
        keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"zero", "one", "two-a", "two-b"}));
}

TEST(LogSelectorProfile, LookupsNormaliseAndTakeTheFirstMatch) {
    auto p = profileWithFields({FieldDef({.key = "Shot Size", .label = "first", .kind = FieldKind::select}),
                                FieldDef({.key = "shot_size", .label = "second", .order = 1}),
                                FieldDef({.key = "école", .label = "accented", .order = 2})});
    for (const char* query : {"SHOT SIZE", "shot_size", "shot-size"}) {
        const auto f = p.field(query);
        ASSERT_TRUE(f.has_value()) << query;
        EXPECT_EQ(f->label, "first");
    }
    EXPECT_EQ(p.field("e\u0301cole")->label, "accented");
    // A key assigned after construction in decomposed form still matches canonically.
    p.fields[2].key = "e\u0301cole";
    ASSERT_TRUE(p.field("école").has_value());
    EXPECT_FALSE(p.field("missing").has_value());

    p.bindings = {KeyBinding(ModifierLayer::shift, "a", BindingAction::stamp("shot", "WS")),
                  KeyBinding(ModifierLayer::base, "a", BindingAction::stamp("shot", "CU")),
                  KeyBinding(ModifierLayer::base, "a", BindingAction::stamp("shot", "MS"))};
    ASSERT_TRUE(p.binding(ModifierLayer::base, " A ").has_value());
    EXPECT_EQ(p.binding(ModifierLayer::base, " A ")->actions[0].value, "CU");
    EXPECT_FALSE(p.binding(ModifierLayer::command, "a").has_value());
    EXPECT_EQ(p.bindingsIn(ModifierLayer::base).size(), 2u);

    p.codeLayers = {CodeLayer(ModifierLayer::shift, "players", "first"),
                    CodeLayer(ModifierLayer::shift, "players", "second")};
    EXPECT_EQ(p.codeLayer(ModifierLayer::shift)->lookupTableID, "first");
    EXPECT_FALSE(p.codeLayer(ModifierLayer::control).has_value());
}

TEST(LogSelectorProfile, LookupTableByExactIdAndReplacementKeepsTheId) {
    auto p = profileWithFields({});
    const LogSelectorProfile before = p;
    p.replaceLookupTable("roster", LookupTable({.id = "other", .name = "Other"}));
    EXPECT_EQ(p, before);

    p.lookupTables = {LookupTable({.id = "codes", .name = "Codes"}),
                      LookupTable({.id = "roster", .name = "Old"})};
    EXPECT_FALSE(p.lookupTable("Roster").has_value()); // no slug, no case folding
    p.replaceLookupTable("roster", LookupTable({.id = "new-one", .name = "New", .codeColumn = "n"}));
    ASSERT_EQ(p.lookupTables.size(), 2u);
    EXPECT_EQ(p.lookupTables[1].id, "roster");
    EXPECT_EQ(p.lookupTables[1].name, "New");
    EXPECT_EQ(p.lookupTables[1].codeColumn, "n");
    EXPECT_EQ(p.lookupTable("roster")->name, "New");
}

TEST(LogSelectorProfile, ActiveLayersTemplateAndSnapshot) {
    auto p = profileWithFields({});
    EXPECT_EQ(p.activeLayers(), (std::vector<ModifierLayer>{ModifierLayer::base}));
    p.bindings = {KeyBinding(ModifierLayer::shift, "a", BindingAction::stamp("x", "y"))};
    p.codeLayers = {CodeLayer(ModifierLayer::control, "players", "t")};
    EXPECT_EQ(p.activeLayers(), (std::vector<ModifierLayer>{ModifierLayer::base, ModifierLayer::shift,
                                                            ModifierLayer::control}));

    p.displayNameTemplate = "{scene}";
    p.fileNameTemplate = " \n";
    EXPECT_FALSE(p.resolvedFileNameTemplate().has_value());
    p.fileNameTemplate = "  {scene}_{take}\n";
    EXPECT_EQ(p.resolvedFileNameTemplate(), "{scene}_{take}");

    const auto snapshot = p.snapshotForAttach(1700000000.5);
    EXPECT_EQ(snapshot.updatedAt, 1700000000.5);
    EXPECT_NE(snapshot, p);
    auto restored = snapshot;
    restored.updatedAt = p.updatedAt;
    EXPECT_EQ(restored, p);
}

// ---- lookup tables ---------------------------------------------------------------------------------

LookupTable table(std::vector<LookupTable::Row> rows, std::vector<std::string> detail = {},
                  std::vector<std::string> names = {}) {
    return LookupTable({.id = "t",
                        .name = "T",
                        .codeColumn = "code",
                        .valueColumn = "value",
                        .detailColumns = std::move(detail),
                        .nameColumns = std::move(names),
                        .rows = std::move(rows)});
}

std::vector<std::string> values(const std::vector<LookupHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits)
        out.push_back(h.value);
    return out;
}

TEST(LookupTable, IdCanonicalValueAndDetail) {
    EXPECT_EQ(LookupTable({.id = "", .name = "Team Roster 2026"}).id, "team-roster-2026");
    EXPECT_EQ(LookupTable({.id = "Roster_A", .name = "x"}).id, "roster-a");
    EXPECT_FALSE(LookupTable({.name = "x"}).isRosterBacked());
    EXPECT_TRUE(LookupTable({.name = "x", .rosterID = "r"}).isRosterBacked());

    const auto t = table({}, {"pos", "mid", "year"}, {"last"});
    EXPECT_EQ(t.canonicalValue({{"value", " North "}, {"last", "Stand"}}), "North Stand");
    EXPECT_EQ(t.canonicalValue({{"value", ""}, {"last", "Stand"}}), "Stand");
    EXPECT_EQ(t.canonicalValue({}), "");
    // Line breaks are not trimmed from cells; no-break spaces are.
    EXPECT_EQ(t.canonicalValue({{"value", "\u00A0A\n"}}), "A\n");

    const auto hits =
        table({{{"code", "7"}, {"value", "Ann"}, {"pos", " QB "}, {"mid", ""}, {"year", "Senior"}}},
              {"pos", "mid", "year"})
            .resolveInline("7");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].detail, "QB · Senior");
    EXPECT_FALSE(table({{{"code", "7"}, {"value", "Ann"}}}).resolveInline("7")[0].detail.has_value());
    EXPECT_FALSE(table({{{"code", "7"}, {"value", "Ann"}, {"pos", " "}}}, {"pos"})
                     .resolveInline("7")[0]
                     .detail.has_value());
}

TEST(LookupTable, ResolveInlineMatchesTrimmedLowerCasedCodes) {
    const auto t = table({{{"code", "12"}, {"value", "First"}},
                          {{"code", "012"}, {"value", "Padded"}},
                          {{"code", " 12 "}, {"value", "Second"}},
                          {{"code", "12"}, {"value", " "}},
                          {{"value", "No code"}},
                          {{"code", "AB"}, {"value", "Letters"}},
                          {{"code", "e\u0301"}, {"value", "Accent"}}});
    EXPECT_EQ(values(t.resolveInline(" 12 ")), (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(t.resolveInline(" \t ").empty());
    const auto ab = t.resolveInline("ab");
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab[0].code, "ab");
    EXPECT_EQ(values(t.resolveInline("\u00C9")), (std::vector<std::string>{"Accent"}));
}

TEST(LookupTable, AutocompleteStopsAtTheLimit) {
    const auto t = table({{{"code", "1"}, {"value", "One"}},
                          {{"code", "10"}, {"value", "Ten"}},
                          {{"code", "11"}, {"value", "Eleven"}}});
    EXPECT_EQ(values(t.autocomplete("1", 2)), (std::vector<std::string>{"One", "Ten"}));
    EXPECT_EQ(values(t.autocomplete("1", 8)).size(), 3u);
    EXPECT_TRUE(t.autocomplete("", 8).empty());
}

TEST(LookupTable, SearchRanksDeduplicatesAndLimits) {
    const auto ranked = table({{{"code", "21"}, {"value", "Gate"}},
                               {{"code", "1"}, {"value", "Bench"}},
                               {{"code", "10"}, {"value", "Court"}}});
    EXPECT_EQ(values(ranked.search("1", 8)), (std::vector<std::string>{"Bench", "Court"}));
    EXPECT_TRUE(ranked.search("1", 0).empty());

    const auto byText = table({{{"code", "a"}, {"value", "Plain"}, {"d", "north door"}},
                               {{"code", "b"}, {"value", "Corner"}},
                               {{"code", "c"}, {"value", "Floor"}},
                               {{"value", "Orchard"}}},
                              {"d"});
    const auto hits = byText.search("OR", 8);
    EXPECT_EQ(values(hits), (std::vector<std::string>{"Corner", "Floor", "Orchard", "Plain"}));
    EXPECT_EQ(hits[2].code, ""); // a row without a code cell gives empty text, not absent
    EXPECT_EQ(values(byText.search("or", 2)), (std::vector<std::string>{"Corner", "Floor"}));

    const auto dupes = table({{{"code", "g"}, {"value", "Gate"}}, {{"code", "g"}, {"value", "GATE"}}});
    EXPECT_EQ(values(dupes.search("g", 8)), (std::vector<std::string>{"Gate"}));
}

} // namespace
