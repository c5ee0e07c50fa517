#include "app/library/LogInputController.h"

#include "CodeTable.h"
#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/palette/BindingAction.h"
#include "core/palette/CodeLayer.h"
#include "core/palette/KeyBinding.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <QSignalSpy>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;
using core::ModifierLayer;
using index::FieldValue;
using index::LogSuggestion;

core::FieldDef optionField(const std::string& key, FieldKind kind, std::vector<std::string> options) {
    core::FieldDef::Init init;
    init.key = key;
    init.label = key;
    init.kind = kind;
    init.target = FieldTarget::logField;
    init.options = std::move(options);
    return core::FieldDef(std::move(init));
}

// Scene (text), action (one of three), weather (several of three), with a code layer on Alt over a
// two-row table, "a" stamping scene 12 and "d" stamping two values on the same field.
core::LogSelectorProfile sportsPalette() {
    core::LogSelectorProfile::Init init;
    init.id = "sports";
    init.name = "Sports";
    init.fields = {field("scene", FieldKind::text, FieldTarget::logField),
                   optionField("action", FieldKind::select, {"tackle", "pass", "shot"}),
                   optionField("weather", FieldKind::multiSelect, {"rain", "sun", "wind"})};
    init.bindings = {core::KeyBinding(ModifierLayer::base, "a", core::BindingAction::stamp("scene", "12")),
                     core::KeyBinding(ModifierLayer::base, "d",
                                      std::vector{core::BindingAction::stamp("scene", "1"),
                                                  core::BindingAction::stamp("scene", "2")}),
                     core::KeyBinding(ModifierLayer::base, "x", core::BindingAction::stamp("nowhere", "1"))};
    init.codeLayers = {core::CodeLayer(ModifierLayer::option, "scene", "roster")};
    init.lookupTables = {codeTable({{{"no", "7"}, {"name", "Bob"}}, {{"no", "70"}, {"name", "Cy"}}})};
    return core::LogSelectorProfile(std::move(init));
}

class LogInputControllerTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        sports = sportsPalette();
        auto& state = model->mutableState();
        state.logProfiles = {sports};
        state.activeLogProfileID = "sports";
        state.activeProjectID = "p1";
        second = id(card / "A010.mp4");
        index::DatabaseLogFields(*primary).setLogField("scene", "9", sidecar::LogSource::user, std::nullopt, true,
                                                       "sports", local);
        index::DatabaseUserScalars(*primary).setTitle("a tackle in the rain and sun", local);
        controller.setLibrary(model.get());
        controller.setProfile(sports);
    }
    void load(const AssetID& clip) { ASSERT_TRUE(finished(controller.load(clip))); }
    std::optional<FieldValue> stored(index::Database& db, const AssetID& clip, const std::string& key) {
        const auto values = index::DatabaseFieldReads(db).fieldValues(sports, clip);
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool press(int qtKey, const std::string& chars, ModifierLayer layer = ModifierLayer::base) {
        return controller.handleKeyDown(qtKey, chars, layer);
    }

    core::LogSelectorProfile sports;
    AssetID second;
    LogInputController controller;
};

TEST_F(LogInputControllerTest, LoadShowsTheClipsValuesAndItsSuggestionsWithTheFirstInFocus) {
    QSignalSpy changes(&controller, &LogInputController::changed);
    load(local);
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("9"));
    EXPECT_TRUE(controller.isLogged());
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 2; }));
    EXPECT_EQ(controller.suggestions().at("action").value, FieldValue::scalar("tackle"));
    EXPECT_EQ(controller.suggestions().at("weather").value, FieldValue::list({"rain", "sun"}));
    EXPECT_EQ(controller.orderedSuggestionKeys(), (std::vector<std::string>{"action", "weather"}));
    EXPECT_EQ(controller.reviewFocusKey(), "action");
    EXPECT_EQ(controller.suggestContext(), (LogInputController::SuggestContext{local, "sports"}));
    EXPECT_GT(changes.count(), 0);

    // The load filled the cache: the next load of the clip paints at once.
    EXPECT_EQ(model->logFieldsCache().cachedLogInspectorBatch(local, sports)->values, controller.values());

    // A clip without values: nothing logged, nothing suggested.
    load(second);
    EXPECT_FALSE(controller.isLogged());
    EXPECT_TRUE(controller.suggestions().empty());
    EXPECT_EQ(controller.reviewFocusKey(), std::nullopt);
}

TEST_F(LogInputControllerTest, APersonsValueGoesToTheSelectionAndAnAcceptedOneOnlyToItsClip) {
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    load(local);
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 2; }));

    ASSERT_TRUE(finished(controller.write(*sports.field("scene"), FieldValue::scalar("14"), sidecar::LogSource::user)));
    EXPECT_EQ(stored(*primary, local, "scene"), FieldValue::scalar("14"));
    EXPECT_EQ(stored(*primary, second, "scene"), FieldValue::scalar("14")) << "both selected clips";
    EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{local.rawValue(), second.rawValue()}));

    controller.accept("action");
    EXPECT_EQ(controller.values().at("action"), FieldValue::scalar("tackle")) << "shown before it lands";
    EXPECT_FALSE(controller.suggestions().contains("action"));
    EXPECT_EQ(controller.reviewFocusKey(), "weather");
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, local, "action") == FieldValue::scalar("tackle"); }));
    EXPECT_EQ(stored(*primary, second, "action"), FieldValue::cleared()) << "an AI value never fans out";

    // A user write of an element shrinks the list suggestion; accepting the rest empties the review.
    controller.write(*sports.field("weather"), FieldValue::scalar("Rain"), sidecar::LogSource::user);
    EXPECT_EQ(controller.suggestions().at("weather").value, FieldValue::list({"sun"}));
    controller.acceptOne("weather", "sun");
    EXPECT_TRUE(controller.suggestions().empty());
    EXPECT_EQ(controller.reviewFocusKey(), std::nullopt);
    EXPECT_EQ(controller.values().at("weather"), FieldValue::list({"Rain", "sun"}));
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, local, "weather") == FieldValue::list({"Rain", "sun"}); }));
}

TEST_F(LogInputControllerTest, ARejectionIsStoredAndKeepsTheValueOutOfTheNextLoad) {
    load(local);
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 2; }));
    controller.rejectOne("weather", "rain");
    EXPECT_EQ(controller.suggestions().at("weather").value, FieldValue::list({"sun"}));
    controller.reject("action");
    EXPECT_EQ(controller.reviewFocusKey(), "weather") << "the focus moves to the suggestion that is left";
    ASSERT_TRUE(pumpUntil([&] { return index::DatabaseRejectedValues(*primary).rejectedFieldValues(local).size() == 2; }));
    EXPECT_TRUE(index::DatabaseLogFields(*primary).logFields(local).count("action") == 0) << "a rejection writes no value";

    // Composed afresh, the rejected values are pruned from the new suggestions.
    controller.setSuggestContext(std::nullopt);
    load(local);
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestContext().has_value(); }));
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 1; }));
    EXPECT_EQ(controller.suggestions().at("weather").value, FieldValue::list({"sun"}));

    // An edited acceptance of only white space rejects too.
    controller.acceptEdited("weather", " \n ");
    EXPECT_TRUE(controller.suggestions().empty());
    ASSERT_TRUE(pumpUntil([&] { return index::DatabaseRejectedValues(*primary).rejectedFieldValues(local).size() == 3; }));
}

TEST_F(LogInputControllerTest, ConfirmAllWritesEverySuggestionToTheShownClipInOneBatch) {
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    load(local);
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 2; }));
    const auto revision = model->state().tagsRevision;
    ASSERT_TRUE(finished(controller.confirmAllSuggestions()));
    EXPECT_TRUE(controller.suggestions().empty());
    EXPECT_EQ(stored(*primary, local, "action"), FieldValue::scalar("tackle"));
    EXPECT_EQ(stored(*primary, local, "weather"), FieldValue::list({"rain", "sun"}));
    EXPECT_EQ(stored(*primary, second, "action"), FieldValue::cleared());
    EXPECT_EQ(model->state().tagsRevision, revision + 1) << "one announced batch";
    EXPECT_EQ(pendingSidecars(), std::vector<std::string>{local.rawValue()});
}

TEST_F(LogInputControllerTest, ALaterClipsLoadWinsOverAnEarlierOneStillReading) {
    index::DatabaseLogFields(*own).setLogField("scene", "40", sidecar::LogSource::user, std::nullopt, true, "sports",
                                               member);
    std::optional<index::Database::Access> hold;
    hold.emplace(*primary); // the local clip's read waits on its index
    const auto first = controller.load(local);
    const auto latest = controller.load(member);
    ASSERT_TRUE(pumpUntil([&] { return controller.values().count("scene") == 1; }));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("40"));
    hold.reset();
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(finished(latest));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("40")) << "the local clip's late batch is dropped";
    EXPECT_TRUE(controller.suggestions().empty()) << "and so are its suggestions";
    EXPECT_EQ(controller.assetID(), member);
}

TEST_F(LogInputControllerTest, KeysStampReviewAndFallThroughAsTheKeyMapSays) {
    load(local);
    ASSERT_TRUE(pumpUntil([&] { return controller.suggestions().size() == 2; }));
    struct Case {
        int key;
        std::string chars;
        ModifierLayer layer;
        bool consumed;
        std::optional<std::string> focusAfter;
    };
    // With suggestions pending: Tab moves the focus (Shift backwards), unknown keys go on.
    const std::vector<Case> review = {
        {Qt::Key_Tab, "\t", ModifierLayer::base, true, "weather"},
        {Qt::Key_Tab, "\t", ModifierLayer::base, true, "action"},
        {Qt::Key_Backtab, "", ModifierLayer::shift, true, "weather"},
        {Qt::Key_S, "s", ModifierLayer::command, false, "weather"},
        {Qt::Key_Q, "q", ModifierLayer::base, false, "weather"},
        {Qt::Key_Space, " ", ModifierLayer::base, false, "weather"},
    };
    for (const auto& c : review) {
        EXPECT_EQ(press(c.key, c.chars, c.layer), c.consumed) << c.chars;
        EXPECT_EQ(controller.reviewFocusKey(), c.focusAfter) << c.chars;
    }
    EXPECT_TRUE(press(Qt::Key_Backspace, "")) << "rejects the focused suggestion";
    EXPECT_FALSE(controller.suggestions().contains("weather"));
    EXPECT_TRUE(press(Qt::Key_Return, "\r")) << "accepts the focused suggestion";
    EXPECT_TRUE(controller.suggestions().empty());
    EXPECT_EQ(controller.values().at("action"), FieldValue::scalar("tackle"));

    // No suggestions left: Return is an ordinary key without a binding.
    EXPECT_FALSE(press(Qt::Key_Return, "\r"));
    // A bound letter stamps, a binding on a field the palette lacks is still consumed.
    EXPECT_TRUE(press(Qt::Key_A, "a"));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("12"));
    EXPECT_TRUE(press(Qt::Key_X, "x"));
    // Two actions on one field: both computed from the values before the press, the second is shown.
    EXPECT_TRUE(press(Qt::Key_D, "d"));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("2"));
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, local, "scene") == FieldValue::scalar("2"); }));
    ASSERT_TRUE(pumpUntil([&] { return model->state().keyFlash.has_value(); }));
    EXPECT_EQ(model->state().keyFlash->value.kind, KeyFlash::Kind::tagStamped);
}

TEST_F(LogInputControllerTest, AStampThatLandsNowhereIsFlashedAsNotSaved) {
    load(offline);
    EXPECT_TRUE(press(Qt::Key_A, "a"));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("12")) << "the local value stays";
    ASSERT_TRUE(pumpUntil([&] { return model->state().keyFlash.has_value(); }));
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::line(KeyFlash::Kind::blocked, "scene \u2014 not saved"));
    EXPECT_TRUE(breadcrumbWritten("palette stamp \u2014 scene: write did NOT land (nothing was saved)"));
}

TEST_F(LogInputControllerTest, ACodeLayerTypesLooksUpAndCommitsOnReturnAndOnRelease) {
    load(second);
    controller.handleFlagsChanged(ModifierLayer::shift);
    EXPECT_FALSE(controller.codeEntry()) << "no code layer on Shift";
    controller.handleFlagsChanged(ModifierLayer::option);
    ASSERT_TRUE(controller.codeEntry());
    EXPECT_TRUE(controller.codeEntry()->buffer.empty());

    struct Step {
        int key;
        std::string chars;
        std::string buffer;
        std::size_t hits;
        int selected;
    };
    const std::vector<Step> steps = {
        {Qt::Key_7, "7", "7", 2, 0},     {Qt::Key_Down, "", "7", 2, 1},  {Qt::Key_Down, "", "7", 2, 1},
        {Qt::Key_Comma, ",", "7", 2, 1}, {Qt::Key_Up, "", "7", 2, 0},    {Qt::Key_Up, "", "7", 2, 0},
        {Qt::Key_0, "0", "70", 1, 0},    {Qt::Key_Backspace, "", "7", 2, 0},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(press(step.key, step.chars, ModifierLayer::option)) << step.key;
        ASSERT_TRUE(controller.codeEntry());
        EXPECT_EQ(controller.codeEntry()->buffer, step.buffer) << step.key;
        EXPECT_EQ(controller.codeEntry()->hits.size(), step.hits) << step.key;
        EXPECT_EQ(controller.codeEntry()->selectedIndex, step.selected) << step.key;
    }
    EXPECT_FALSE(press(Qt::Key_S, "s", ModifierLayer::command)) << "the command layer is never consumed";

    EXPECT_TRUE(press(Qt::Key_Return, "\r", ModifierLayer::option));
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("Bob"));
    ASSERT_TRUE(controller.codeEntry()) << "still armed, empty";
    EXPECT_TRUE(controller.codeEntry()->buffer.empty());
    EXPECT_TRUE(press(Qt::Key_Return, "\r", ModifierLayer::option)) << "an empty buffer commits nothing";

    for (const auto& [key, chars] : std::vector<std::pair<int, std::string>>{{Qt::Key_7, "7"}, {Qt::Key_0, "0"}})
        press(key, chars, ModifierLayer::option);
    controller.handleFlagsChanged(ModifierLayer::base); // released: commits and ends
    EXPECT_FALSE(controller.codeEntry());
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("Cy"));
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, second, "scene") == FieldValue::scalar("Cy"); }));

    controller.handleFlagsChanged(ModifierLayer::option);
    press(Qt::Key_7, "7", ModifierLayer::option);
    EXPECT_TRUE(press(Qt::Key_Escape, "", ModifierLayer::option));
    EXPECT_FALSE(controller.codeEntry()) << "Escape ends without committing";
    EXPECT_EQ(controller.values().at("scene"), FieldValue::scalar("Cy"));
}

TEST_F(LogInputControllerTest, WithoutALibraryValuesStayLocal) {
    LogInputController alone;
    alone.setProfile(sports);
    alone.load(local);
    EXPECT_TRUE(alone.values().empty());
    alone.write(*sports.field("scene"), FieldValue::scalar("5"), sidecar::LogSource::user);
    EXPECT_EQ(alone.values().at("scene"), FieldValue::scalar("5"));
    EXPECT_TRUE(alone.isLogged());
    alone.write(*sports.field("scene"), FieldValue::cleared(), sidecar::LogSource::user);
    alone.write(*sports.field("weather"), FieldValue::list({}), sidecar::LogSource::user);
    EXPECT_FALSE(alone.isLogged()) << "cleared values and empty lists do not count";
    alone.write(*sports.field("scene"), FieldValue::scalar(""), sidecar::LogSource::user);
    EXPECT_TRUE(alone.isLogged()) << "an empty scalar counts";
}

} // namespace
} // namespace quillon::app
