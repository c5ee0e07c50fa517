#include "core/palette/PaletteKeyGate.h"
#include "core/palette/LogWorkspaceMode.h"
#include "core/palette/PaletteKeyJournal.h"
#include "core/palette/TagStampConfirmation.h"
#include "core/platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Refusal = PaletteKeyGate::Refusal;
using Decision = PaletteKeyGate::Decision;

// A window with a clip open, nothing focused, and a profile that binds the pressed "a" key.
PaletteKeyGate::Inputs ready() {
    PaletteKeyGate::Inputs in;
    in.token = "a";
    in.layer = ModifierLayer::base;
    in.captureSurfacePresent = true;
    in.profileBindsToken = true;
    return in;
}

TEST(PaletteKeyGate, DecisionsInTheirOrderOfPrecedence) {
    struct Case {
        const char* what;
        PaletteKeyGate::Inputs in;
        Decision expected;
    };
    std::vector<Case> cases;
    const auto with = [&](const char* what, auto change, Decision expected) {
        PaletteKeyGate::Inputs in = ready();
        change(in);
        cases.push_back({what, in, expected});
    };
    with(
        "bound key fires", [](auto&) {}, Decision::fire());
    with(
        "focus is tested first",
        [](auto& in) {
            in.firstResponderIsText = true;
            in.markerEditorOpen = true;
            in.layer = ModifierLayer::command;
        },
        Decision::refuse(Refusal::textFieldFocused));
    with(
        "marker editor before segment editor",
        [](auto& in) {
            in.markerEditorOpen = true;
            in.segmentEditorOpen = true;
        },
        Decision::refuse(Refusal::markerEditorOpen));
    with(
        "segment editor", [](auto& in) { in.segmentEditorOpen = true; },
        Decision::refuse(Refusal::segmentEditorOpen));
    with(
        "command refused with no clip and during code entry",
        [](auto& in) {
            in.layer = ModifierLayer::command;
            in.captureSurfacePresent = false;
            in.codeEntryActive = true;
        },
        Decision::refuse(Refusal::commandLayerReserved));
    with(
        "command-shift is not reserved", [](auto& in) { in.layer = ModifierLayer::commandShift; },
        Decision::fire());
    with(
        "no clip open, even during code entry",
        [](auto& in) {
            in.captureSurfacePresent = false;
            in.codeEntryActive = true;
        },
        Decision::refuse(Refusal::noCaptureSurface));
    with(
        "code entry fires an unmappable key",
        [](auto& in) {
            in.codeEntryActive = true;
            in.token.reset();
        },
        Decision::fire());
    with(
        "code entry fires an unbound key",
        [](auto& in) {
            in.codeEntryActive = true;
            in.profileBindsToken = false;
        },
        Decision::fire());
    with(
        "no token", [](auto& in) { in.token.reset(); }, Decision::refuse(Refusal::unmappableKey));
    with(
        "unbound key", [](auto& in) { in.profileBindsToken = false; },
        Decision::refuse(Refusal::noBindingInProfile));

    for (const Case& c : cases)
        EXPECT_EQ(PaletteKeyGate::decide(c.in), c.expected) << c.what;
    EXPECT_TRUE(Decision::fire().isFire());
    EXPECT_FALSE(Decision::refuse(Refusal::unmappableKey).isFire());
}

TEST(PaletteKeyGate, KeyLabels) {
    struct Case {
        std::optional<std::string> token;
        ModifierLayer layer;
        std::string label;
    };
    const std::vector<Case> cases{
        {"space", ModifierLayer::shift, "\u21E7Space"},
        {"space", ModifierLayer::commandShift, "\u2318\u21E7Space"},
        {"num5", ModifierLayer::base, "Num5"},
        {"num+", ModifierLayer::control, "\u2303Num+"},
        {"num", ModifierLayer::base, "NUM"},
        {"num12", ModifierLayer::base, "NUM12"},
        {"Num5", ModifierLayer::base, "NUM5"}, // only lower-case "num" names a keypad key
        {std::nullopt, ModifierLayer::option, "\u2325key"},
        {"", ModifierLayer::base, "key"},
        {"q", ModifierLayer::shift, "\u21E7Q"},
        {"\u00DF", ModifierLayer::command, "\u2318SS"}, // full upper-casing
        {"7", ModifierLayer::base, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteKeyGate::keyLabel(c.token, c.layer), c.label) << c.token.value_or("(none)");
}

TEST(PaletteKeyGate, RefusalsHaveStableRawValuesAndTexts) {
    std::vector<std::string> raw;
    for (Refusal r : PaletteKeyGate::allRefusals) {
        raw.emplace_back(toString(r));
        EXPECT_EQ(paletteKeyRefusalFromString(toString(r)), r);
        EXPECT_EQ(nlohmann::json(r).get<Refusal>(), r);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"textFieldFocused", "markerEditorOpen", "segmentEditorOpen",
                                             "commandLayerReserved", "noCaptureSurface", "unmappableKey",
                                             "noBindingInProfile"}));
    EXPECT_FALSE(paletteKeyRefusalFromString("TextFieldFocused"));
    EXPECT_THROW(nlohmann::json("banana").get<Refusal>(), std::exception);
    EXPECT_THROW(nlohmann::json(3).get<Refusal>(), std::exception);

    EXPECT_EQ(explanation(Refusal::commandLayerReserved), "\u2318 is reserved for menu commands");
    EXPECT_EQ(explanation(Refusal::unmappableKey), "that key can't carry a palette binding");
    std::vector<Refusal> visible;
    for (Refusal r : PaletteKeyGate::allRefusals)
        if (isUserVisible(r)) visible.push_back(r);
    EXPECT_EQ(visible, (std::vector<Refusal>{Refusal::markerEditorOpen, Refusal::segmentEditorOpen,
                                             Refusal::noBindingInProfile}));
}

TEST(PaletteKeyJournal, QuietRefusalsAreReportedOncePerRun) {
    using Emission = PaletteKeyJournal::Emission;
    const std::string unmappable = "palette key key \u2014 no stamp: that key can't carry a palette binding "
                                   "[unmappableKey]";
    PaletteKeyJournal journal;
    EXPECT_EQ(journal.record("key", Decision::refuse(Refusal::unmappableKey)),
              (Emission{std::nullopt, unmappable}));
    EXPECT_EQ(journal.record("key", Decision::refuse(Refusal::unmappableKey)), Emission::silent());
    EXPECT_EQ(journal.lastRefusal(), Refusal::unmappableKey);

    // Another quiet reason in between makes the repeat reportable again.
    EXPECT_TRUE(journal.record("A", Decision::refuse(Refusal::noCaptureSurface)).breadcrumb);
    EXPECT_EQ(journal.record("key", Decision::refuse(Refusal::unmappableKey)).breadcrumb, unmappable);

    // A fire resets the run.
    EXPECT_EQ(journal.record("A", Decision::fire()), Emission::silent());
    EXPECT_FALSE(journal.lastRefusal());
    EXPECT_EQ(journal.record("key", Decision::refuse(Refusal::unmappableKey)).breadcrumb, unmappable);
}

TEST(PaletteKeyJournal, VisibleRefusalsFlashOnEveryPress) {
    PaletteKeyJournal journal;
    const PaletteKeyJournal::Emission expected{
        "\u21E7Q \u2014 no binding for that key in this palette",
        "palette key \u21E7Q \u2014 no stamp: no binding for that key in this palette [noBindingInProfile]"};
    EXPECT_EQ(journal.record("\u21E7Q", Decision::refuse(Refusal::noBindingInProfile)), expected);
    EXPECT_EQ(journal.record("\u21E7Q", Decision::refuse(Refusal::noBindingInProfile)), expected);

    const auto marker = journal.record("F", Decision::refuse(Refusal::markerEditorOpen));
    EXPECT_EQ(marker.flash, "F \u2014 a marker editor is open");
    const auto focused = journal.record("F", Decision::refuse(Refusal::textFieldFocused));
    EXPECT_FALSE(focused.flash);
    EXPECT_EQ(focused.breadcrumb,
              "palette key F \u2014 no stamp: a text field has keyboard focus [textFieldFocused]");
}

TEST(TagStampConfirmation, JoinsFieldsWithMiddleDots) {
    EXPECT_FALSE(TagStampConfirmation::text({}));
    EXPECT_EQ(TagStampConfirmation::text({{"Side", {"far-side"}}}), "Side = far-side");
    EXPECT_EQ(TagStampConfirmation::text({{"Action", {"gain", "tackle"}}, {"Side", {}}}),
              "Action = gain, tackle \u00B7 Side cleared");
}

TEST(LogWorkspaceMode, PersistedValueIsReadExactly) {
    EXPECT_EQ(logWorkspaceModeFromPersisted(std::string("rename")), LogWorkspaceMode::rename);
    EXPECT_EQ(logWorkspaceModeFromPersisted(std::string("Rename")), LogWorkspaceMode::suggest);
    EXPECT_EQ(logWorkspaceModeFromPersisted(std::string("suggest")), LogWorkspaceMode::suggest);
    EXPECT_EQ(logWorkspaceModeFromPersisted(std::nullopt), LogWorkspaceMode::suggest);
    EXPECT_EQ(logWorkspaceModeFromString("rename"), LogWorkspaceMode::rename);
    EXPECT_FALSE(logWorkspaceModeFromString("Rename"));
    EXPECT_FALSE(logWorkspaceModeFromString(""));
}

TEST(LogWorkspaceMode, StoredUnderItsUserDefaultsKey) {
    auto defaults = UserDefaults::inMemory();
    EXPECT_EQ(loadLogWorkspaceMode(*defaults), LogWorkspaceMode::suggest);
    storeLogWorkspaceMode(*defaults, LogWorkspaceMode::rename);
    EXPECT_EQ(defaults->string("logRename.mode"), "rename");
    EXPECT_EQ(loadLogWorkspaceMode(*defaults), LogWorkspaceMode::rename);
    defaults->setInteger("logRename.mode", 1); // a damaged value reads as the default
    EXPECT_EQ(loadLogWorkspaceMode(*defaults), LogWorkspaceMode::suggest);
    storeLogWorkspaceMode(*defaults, LogWorkspaceMode::suggest);
    EXPECT_EQ(defaults->string("logRename.mode"), "suggest");
}

} // namespace
} // namespace quillon::core
