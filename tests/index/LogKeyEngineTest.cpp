#include "index/logging/LogKeyEngine.h"
#include "index/logging/LogCaptureArming.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::BindingAction;
using core::CodeLayer;
using core::FieldDef;
using core::FieldKind;
using core::FieldTarget;
using core::LookupHit;
using core::ModifierLayer;
using Kind = BindingAction::Kind;
using Texts = std::vector<std::string>;

FieldValue S(std::string s) {
    return FieldValue::scalar(std::move(s));
}
FieldValue L(Texts l) {
    return FieldValue::list(std::move(l));
}
const FieldValue C = FieldValue::cleared();

FieldDef field(std::string key, FieldKind kind, FieldTarget target = FieldTarget::logField) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key;
    init.kind = kind;
    init.target = target;
    return FieldDef(std::move(init));
}

BindingAction action(Kind kind, std::string fieldKey, std::optional<std::string> value) {
    BindingAction a;
    a.kind = kind;
    a.fieldKey = std::move(fieldKey); // as typed: the palette matches keys by their slug
    a.value = std::move(value);
    return a;
}

// A palette with a roster of eleven players whose numbers begin with 1 (1, 10 to 19) and two more.
core::LogSelectorProfile palette() {
    core::LookupTable::Init roster;
    roster.id = "roster";
    roster.name = "Roster";
    roster.codeColumn = "no";
    roster.valueColumn = "name";
    roster.detailColumns = {"pos"};
    roster.rows.push_back({{"no", "1"}, {"name", "Ann"}, {"pos", "GK"}});
    for (int n = 10; n <= 19; ++n)
        roster.rows.push_back({{"no", std::to_string(n)}, {"name", "Player " + std::to_string(n)}});
    roster.rows.push_back({{"no", "7"}, {"name", "Bob"}});
    roster.rows.push_back({{"no", "23"}, {"name", "Ann"}});

    core::LogSelectorProfile::Init init;
    init.id = "sports";
    init.name = "Sports";
    init.fields = {field("Shot Size", FieldKind::select), field("moves", FieldKind::multiSelect),
                   field("keywords", FieldKind::keywords, FieldTarget::tags),
                   field("players", FieldKind::players), field("scorer", FieldKind::text)};
    init.codeLayers = {CodeLayer(ModifierLayer::shift, "players", "roster"),
                       CodeLayer(ModifierLayer::command, "players", "roster"),
                       CodeLayer(ModifierLayer::option, "scorer", "roster"),
                       CodeLayer(ModifierLayer::control, "players", "no-such-table")};
    init.lookupTables = {core::LookupTable(std::move(roster))};
    return core::LogSelectorProfile(std::move(init));
}

class LogKeyEngineTest : public ::testing::Test {
protected:
    const LogKeyEngine engine{palette()};
    const FieldDef select = *engine.profile.field("shot-size");
    const FieldDef multi = *engine.profile.field("moves");
    const FieldDef keywords = *engine.profile.field("keywords");
    const FieldDef players = *engine.profile.field("players");
    const FieldDef scorer = *engine.profile.field("scorer");
};

TEST_F(LogKeyEngineTest, ValueOfEachActionFromTheCurrentValue) {
    struct Case {
        Kind kind;
        std::optional<std::string> value;
        const FieldDef* def;
        std::optional<FieldValue> current;
        FieldValue result;
    };
    const std::vector<Case> cases{
        // stamp, and pick on a field that is not multi-select: set, or clear on a second press
        {Kind::stamp, "A", &select, S("A"), C},
        {Kind::stamp, "A", &select, S("B"), S("A")},
        {Kind::stamp, "A", &select, L({"A"}), S("A")},
        {Kind::stamp, "A", &select, std::nullopt, S("A")},
        {Kind::stamp, "A", &select, S("a"), S("A")},
        {Kind::stamp, std::nullopt, &select, S(""), S("")},
        {Kind::pick, "A", &select, S("A"), C},
        {Kind::pick, "A", &multi, S("A"), C},
        // pick on a multi-select field toggles the value in the list
        {Kind::pick, "A", &multi, L({"A", "B"}), L({"B"})},
        {Kind::pick, "A", &multi, L({"B"}), L({"B", "A"})},
        {Kind::pick, "A", &multi, L({"A"}), C},
        {Kind::pick, "A", &multi, std::nullopt, L({"A"})},
        {Kind::pick, "A", &multi, L({"A", "B", "A"}), L({"B", "A"})},
        {Kind::pick, "A", &multi, L({"a"}), L({"a", "A"})},
        // keyword only ever adds
        {Kind::keyword, "x", &keywords, L({"x"}), L({"x"})},
        {Kind::keyword, "x", &keywords, S("y"), L({"y", "x"})},
        {Kind::keyword, std::nullopt, &keywords, L({"y"}), L({"y"})},
        {Kind::keyword, std::nullopt, &keywords, std::nullopt, C},
        {Kind::keyword, "", &keywords, C, C},
        // the code layer does the work of codeReplace
        {Kind::codeReplace, "roster", &players, L({"Ann"}), L({"Ann"})},
        {Kind::codeReplace, "roster", &players, std::nullopt, C},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(engine.valueForAction(action(c.kind, c.def->key, c.value), *c.def, c.current), c.result)
            << "case " << i;
    }
}

TEST_F(LogKeyEngineTest, BindingWritesOnePairPerKnownFieldAgainstTheGivenValues) {
    const core::KeyBinding binding(ModifierLayer::base, "w",
                                   {action(Kind::stamp, "Shot Size", "Wide"),
                                    action(Kind::keyword, "not a field", "x"),
                                    action(Kind::pick, "moves", "pan"), action(Kind::pick, "moves", "tilt"),
                                    action(Kind::keyword, "keywords", "rain")});
    const LogKeyEngine::Values values{{"shot-size", S("Wide")}, {"moves", L({"pan"})}};

    const auto changes = engine.writes(binding, values);
    const std::vector<LogKeyEngine::FieldChange> expected{
        {select, C},                 // the current value under the field's own key
        {multi, C},                  // pan toggled off...
        {multi, L({"pan", "tilt"})}, // ...and tilt added to the given value, not to the line above
        {keywords, L({"rain"})},
    };
    EXPECT_EQ(changes, expected);
    EXPECT_TRUE(
        engine.writes(core::KeyBinding(ModifierLayer::base, "q", action(Kind::stamp, "gone", "x")), {})
            .empty());
}

TEST_F(LogKeyEngineTest, CodeEntryArmsForEveryLayerWithACodeLayerButCommand) {
    const auto shift = engine.codeEntryOnHold(ModifierLayer::shift);
    ASSERT_TRUE(shift);
    EXPECT_EQ(*shift,
              (LogKeyEngine::CodeEntry{CodeLayer(ModifierLayer::shift, "players", "roster"), "", {}, 0}));
    EXPECT_EQ(engine.codeEntryOnHold(ModifierLayer::option)->codeLayer.fieldKey, "scorer");
    EXPECT_FALSE(engine.codeEntryOnHold(ModifierLayer::command)); // defined, never armed
    EXPECT_FALSE(engine.codeEntryOnHold(ModifierLayer::base));
    EXPECT_FALSE(engine.codeEntryOnHold(ModifierLayer::commandShift));
}

TEST_F(LogKeyEngineTest, AutocompleteSearchesTheLayersTableUpToEightHits) {
    const CodeLayer layer = engine.profile.codeLayers.front();
    EXPECT_TRUE(engine.autocomplete(layer, "").empty());
    const auto many = engine.autocomplete(layer, "1");
    ASSERT_EQ(many.size(), 8u);
    EXPECT_EQ(many.front(), (LookupHit{"Ann", "1", "GK"})); // the exact code ranks first
    const std::vector<LookupHit> seven{{"Bob", "7", std::nullopt}, {"Player 17", "17", std::nullopt}};
    EXPECT_EQ(engine.autocomplete(layer, "7"), seven);
    EXPECT_TRUE(
        engine.autocomplete(CodeLayer(ModifierLayer::control, "players", "no-such-table"), "1").empty());
}

TEST_F(LogKeyEngineTest, CommitPicksTheHitAndFillsTheField) {
    const CodeLayer people(ModifierLayer::shift, "players", "roster");
    const CodeLayer single(ModifierLayer::option, "scorer", "roster");
    const LookupHit bob{"Bob", "7", std::nullopt};
    const LookupHit ann{"Ann", "1", "GK"};
    const LogKeyEngine::Values holdingAnn{{"players", L({"Ann"})}, {"scorer", S("Cy")}};
    struct Case {
        LogKeyEngine::CodeEntry entry;
        std::optional<LogKeyEngine::FieldChange> result;
    };
    const std::vector<Case> cases{
        {{people, "7", {ann, bob}, 1}, LogKeyEngine::FieldChange{players, L({"Ann", "Bob"})}},
        {{people, "1", {ann, bob}, 0}, LogKeyEngine::FieldChange{players, L({"Ann"})}},
        {{people, "7", {ann, bob}, 5}, LogKeyEngine::FieldChange{players, L({"Ann"})}},
        {{people, "7", {bob, ann}, -1}, LogKeyEngine::FieldChange{players, L({"Ann", "Bob"})}},
        {{people, "", {bob}, 0}, std::nullopt},
        // no hits: the table's own resolution of the buffer, its first row
        {{people, " 23 ", {}, 0}, LogKeyEngine::FieldChange{players, L({"Ann"})}},
        {{people, "99", {}, 0}, std::nullopt},
        {{CodeLayer(ModifierLayer::control, "players", "no-such-table"), "7", {}, 0}, std::nullopt},
        {{CodeLayer(ModifierLayer::shift, "no-such-field", "roster"), "7", {bob}, 0}, std::nullopt},
        // a single-valued field takes the hit as its value
        {{single, "7", {}, 0}, LogKeyEngine::FieldChange{scorer, S("Bob")}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(engine.commit(cases[i].entry, holdingAnn), cases[i].result) << "case " << i;

    const auto fresh = engine.commit({people, "7", {bob}, 0}, {});
    EXPECT_EQ(fresh, (LogKeyEngine::FieldChange{players, L({"Bob"})}));
    const auto overScalar = engine.commit({people, "7", {bob}, 0}, {{"players", S("Cy")}});
    EXPECT_EQ(overScalar, (LogKeyEngine::FieldChange{players, L({"Cy", "Bob"})}));
}

TEST(LogKeyEngineKeysTest, CodeCharactersAndBindingTokensOfKeyPresses) {
    using Key = LogKeyEvent::Key;
    const LogKeyModifiers shift{.shift = true};
    struct Case {
        LogKeyEvent event;
        std::optional<std::string> codeChar;
        std::optional<std::string> token;
    };
    const std::vector<Case> cases{
        // the digit row types its digit on every layer; its token is the text it produced
        {LogKeyEvent::digitRowKey('3', "#", shift), "3", "#"},
        {LogKeyEvent::digitRowKey('3', "3"), "3", "3"},
        {LogKeyEvent::digitRowKey('0', ""), "0", std::nullopt},
        // keypad digits bind apart from the digit row and type through their text
        {LogKeyEvent::keypadKey('7'), "7", "num7"},
        {LogKeyEvent::keypadKey('0'), "0", "num0"},
        {LogKeyEvent{Key::space, 0, " ", {}}, std::nullopt, "space"},
        {LogKeyEvent{Key::end, 0, "", {}}, std::nullopt, "end"},
        {LogKeyEvent::text("A", shift), "a", "a"},
        {LogKeyEvent::text("\xC3\x89"), "\xC3\xA9", "\xC3\xA9"},    // É
        {LogKeyEvent::text("e\xCC\x81"), "e\xCC\x81", "e\xCC\x81"}, // e + combining acute: one character
        {LogKeyEvent::text("\xC2\xBD"), "\xC2\xBD", "\xC2\xBD"},    // ½ has a numeric value
        {LogKeyEvent::text("!"), std::nullopt, "!"},
        {LogKeyEvent::text("\xF0\x9F\x98\x80"), std::nullopt, "\xF0\x9F\x98\x80"}, // an emoji
        {LogKeyEvent::text("ab"), std::nullopt, std::nullopt},
        {LogKeyEvent::text(""), std::nullopt, std::nullopt},
        {LogKeyEvent::text(" "), std::nullopt, std::nullopt},
        {LogKeyEvent::text("\t"), std::nullopt, std::nullopt},
        {LogKeyEvent::text("\xC2\xA0"), std::nullopt, std::nullopt}, // no-break space
        {LogKeyEvent::text("\xFF"), std::nullopt, "\xEF\xBF\xBD"},   // invalid UTF-8 reads as U+FFFD
        // a keypad or digit-row key without a digit falls back to its text
        {LogKeyEvent{Key::keypad, 'x', "+", {}}, std::nullopt, "+"},
        {LogKeyEvent{Key::digitRow, 0, "Q", {}}, "q", "q"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(LogKeyEngine::codeChar(cases[i].event), cases[i].codeChar) << "case " << i;
        EXPECT_EQ(LogKeyEngine::bindingToken(cases[i].event), cases[i].token) << "case " << i;
    }
}

// Key tokens find the palette's bindings: a binding stored as "Num7" answers the keypad 7 only.
TEST(LogKeyEngineKeysTest, TokensFindBindingsOfTheHeldLayer) {
    core::LogSelectorProfile::Init init;
    init.name = "keys";
    init.fields = {field("take", FieldKind::text)};
    init.bindings = {core::KeyBinding(ModifierLayer::base, "Num7", action(Kind::stamp, "take", "keypad")),
                     core::KeyBinding(ModifierLayer::base, "7", action(Kind::stamp, "take", "row")),
                     core::KeyBinding(ModifierLayer::shift, " Space ", action(Kind::stamp, "take", "space"))};
    const LogKeyEngine engine{core::LogSelectorProfile(std::move(init))};
    const auto valueFor = [&](ModifierLayer layer, const LogKeyEvent& event) -> std::optional<FieldValue> {
        const auto token = LogKeyEngine::bindingToken(event);
        const auto binding = token ? engine.profile.binding(layer, *token) : std::nullopt;
        if (!binding) return std::nullopt;
        const auto changes = engine.writes(*binding, {});
        return changes.empty() ? std::nullopt : std::optional(changes.front().value);
    };
    EXPECT_EQ(valueFor(ModifierLayer::base, LogKeyEvent::keypadKey('7')), S("keypad"));
    EXPECT_EQ(valueFor(ModifierLayer::base, LogKeyEvent::digitRowKey('7', "7")), S("row"));
    EXPECT_EQ(valueFor(ModifierLayer::shift, LogKeyEvent{LogKeyEvent::Key::space, 0, " ", {}}), S("space"));
    EXPECT_EQ(valueFor(ModifierLayer::base, LogKeyEvent{LogKeyEvent::Key::space, 0, " ", {}}), std::nullopt);
}

TEST(LogCaptureArmingTest, ForwardsOnlyToAnActiveCaptureInTheKeyWindowWithoutTextFocus) {
    int forwarded = 0;
    for (bool active : {false, true})
        for (bool keyWindow : {false, true})
            for (bool text : {false, true})
                forwarded += LogCaptureArming::shouldForwardFlagsChanged(active, keyWindow, text) ? 1 : 0;
    EXPECT_EQ(forwarded, 1);
    EXPECT_TRUE(LogCaptureArming::shouldForwardFlagsChanged(true, true, false));
}

} // namespace
} // namespace quillon::index
