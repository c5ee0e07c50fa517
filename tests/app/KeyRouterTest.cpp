#include "FakePlayer.h"
#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/PaletteCapture.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SearchFieldFocusArming.h"
#include "app/views/hud/AnalysisHUD.h"
#include "app/views/hud/KeyFlashHUD.h"
#include "app/views/main/KeyRouter.h"
#include "app/views/main/PresetShortcutLayer.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/projects/ClipProject.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/timeline/DatabaseMarkers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace quillon::app {
namespace {

using namespace test;
using Kind = KeyFlash::Kind;

// A capture hosted by one window that consumes the keys it is told to.
struct FakeCapture : PaletteCapture {
    QWindow* host = nullptr;
    std::set<int> consumes;
    std::vector<int> offered;
    QWindow* hostWindow() const override { return host; }
    bool hasCodeEntry() const override { return false; }
    bool handleKeyDown(int qtKey, const std::string&, core::ModifierLayer) override {
        offered.push_back(qtKey);
        return consumes.contains(qtKey);
    }
};

class KeyRouterTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
        ASSERT_EQ(model->filter().filteredAssets().size(), 4u);
    }
    void TearDown() override {
        windows.clear();
        LibraryViewModelFixture::TearDown();
    }

    // A main window with a text field, attached to the router as the application builds it.
    MainWindow& addWindow() {
        auto window = std::make_unique<MainWindow>();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* field = new QLineEdit;
        field->setObjectName("field");
        layout->addWidget(field);
        layout->addStretch();
        window->setCentralWidget(content);
        window->resize(640, 360);
        KeyRouter::attach(*window, *model);
        PresetShortcutLayer::install(*window, *model);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        content->setFocus();
        windows.push_back(std::move(window));
        return *windows.back();
    }
    static void press(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, mods);
    }
    std::vector<AssetID> gridOrder() {
        std::vector<AssetID> ids;
        for (const auto& asset : model->filter().filteredAssets())
            ids.push_back(asset.id());
        return ids;
    }
    void select(const AssetID& asset) {
        model->mutableState().selection = asset;
        model->mutableState().selectedAssets = {asset};
    }
    // A key the palette in force binds on no layer and no fallback claims.
    std::pair<Qt::Key, std::string> unboundLetter() {
        const auto palette = model->projects().resolvedPalette(model->state().activeProjectID);
        for (char c = 'a'; c <= 'z'; ++c) {
            const std::string token(1, c);
            if (token == "a" || token == "m" || token == "i" || token == "o") continue;
            if (!palette.binding(core::ModifierLayer::base, token))
                return {static_cast<Qt::Key>(Qt::Key_A + (c - 'a')), token};
        }
        ADD_FAILURE() << "every letter is bound";
        return {Qt::Key_unknown, ""};
    }
    std::int64_t flashSeq() const { return model->state().keyFlash ? model->state().keyFlash->seq : 0; }

    std::vector<std::unique_ptr<MainWindow>> windows;
};

TEST_F(KeyRouterTest, WithTwoWindowsEachKeyActsOnceAndTheRouterLeavesWithTheLastWindow) {
    MainWindow& first = addWindow();
    addWindow();
    ASSERT_TRUE(KeyRouter::isInstalled());
    auto capture = std::make_shared<FakeCapture>();
    capture->host = first.windowHandle();
    model->mutableState().activePaletteCapture = capture;
    const auto [key, token] = unboundLetter();

    press(first, key);
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->seq, 1) << "one flash per key, not one per window";
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::miss);
    EXPECT_EQ(capture->offered.size(), 0u) << "the gate refuses an unbound key before the capture sees it";

    // A rating digit rates once and moves the selection by exactly one clip.
    const auto order = gridOrder();
    select(order[0]);
    press(first, Qt::Key_3);
    EXPECT_EQ(model->state().selection, order[1]);
    EXPECT_EQ(model->state().ratingByAsset.at(order[0]), 3) << "shown at once";
    EXPECT_TRUE(pumpUntil(
        [&] { return index::DatabaseUserScalars(*model->state().database).rating(order[0]) == 3; }, 10))
        << "stored in the clip's index";

    windows.pop_back();
    EXPECT_TRUE(KeyRouter::isInstalled()) << "a remaining window keeps the router";
    windows.clear();
    EXPECT_FALSE(KeyRouter::isInstalled());
}

TEST_F(KeyRouterTest, AMissNamesThePaletteTheKeyWasCheckedAgainst) {
    MainWindow& window = addWindow();
    KeyFlashHUD hud(*model, window.centralWidget());
    auto capture = std::make_shared<FakeCapture>();
    capture->host = window.windowHandle();
    model->mutableState().activePaletteCapture = capture;

    auto palette = core::DefaultLogSelectorProfiles::standard();
    palette.name = "Crew <b>palette</b>";
    palette.bindings.clear();
    auto& projects = model->mutableState().projects;
    projects["parent"] = core::ClipProject({.id = "parent", .name = "Parent", .palette = palette});
    projects["bin"] = core::ClipProject({.id = "bin", .name = "Bin", .parentID = std::string("parent")});
    model->mutableState().activeProjectID = "bin";
    ASSERT_NE(model->projects().activeLogProfile().name, palette.name);

    press(window, Qt::Key_Q);
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::miss);
    EXPECT_EQ(model->state().keyFlash->value.text, "Q");
    EXPECT_EQ(model->state().keyFlash->value.paletteName, "Crew <b>palette</b>");
    EXPECT_EQ(hud.text().toStdString(), "Q: no shortcut in \u201CCrew <b>palette</b>\u201D");
    EXPECT_EQ(hud.findChild<QLabel*>("keyFlashText")->textFormat(), Qt::PlainText);
}

TEST_F(KeyRouterTest, ChordsTextFocusAndTheCullDigits) {
    MainWindow& window = addWindow();
    const auto order = gridOrder();
    const auto quietSeq = [&] { return model->state().keyFlashSeq; };

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool selectsAll;
    };
    for (const Case& c : {Case{"Ctrl+A", Qt::Key_A, Qt::ControlModifier, true},
                          Case{"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true},
                          Case{"Ctrl+Alt+A", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, false}}) {
        select(order[2]);
        press(window, c.key, c.mods);
        EXPECT_EQ(model->state().selectedAssets.size(), c.selectsAll ? 4u : 1u) << c.name;
        EXPECT_EQ(model->state().selection, order[2]) << c.name << ": the primary stays among them";
    }

    // A digit 6 is never a rating; 0 to 5 without a selection is swallowed and changes nothing.
    select(order[0]);
    press(window, Qt::Key_6);
    EXPECT_EQ(model->state().selection, order[0]);
    model->mutableState().selection.reset();
    model->mutableState().selectedAssets.clear();
    press(window, Qt::Key_2);
    EXPECT_FALSE(model->state().selection);

    // With the text field focused, every key goes to it, Ctrl+A included; nothing is rated.
    auto* field = window.findChild<QLineEdit*>("field");
    field->setFocus();
    select(order[0]);
    const auto before = quietSeq();
    press(window, Qt::Key_3);
    press(window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "3");
    EXPECT_EQ(field->selectedText(), "3") << "Ctrl+A reached the field";
    EXPECT_EQ(model->state().selection, order[0]);
    EXPECT_EQ(model->state().selectedAssets.size(), 1u);
    EXPECT_EQ(quietSeq(), before) << "a text-focus refusal raises no flash";
    EXPECT_TRUE(model->state().ratingByAsset.empty());

    // Tab arms the search field's guard and still moves the focus.
    SearchFieldFocusArming::shared().armed = false;
    press(window, Qt::Key_Tab);
    EXPECT_TRUE(SearchFieldFocusArming::shared().armed);
}

TEST_F(KeyRouterTest, PlaybackMarkerAndSegmentKeysDriveThePlayer) {
    MainWindow& window = addWindow();
    const auto order = gridOrder();
    select(order[0]);
    auto player = std::make_shared<FakePlayer>();
    model->mutableState().activePlayer = player;

    press(window, Qt::Key_Space);
    EXPECT_TRUE(player->playing);
    press(window, Qt::Key_Space);
    EXPECT_FALSE(player->playing);
    press(window, Qt::Key_Comma);
    press(window, Qt::Key_Period);
    EXPECT_EQ(player->relativeSeeks, (std::vector<double>{-10, 10}));

    // I sets the in-point and flashes it; Escape cancels it; a second Escape passes on.
    press(window, Qt::Key_I);
    ASSERT_TRUE(model->state().pendingSegmentIn);
    EXPECT_EQ(model->state().pendingSegmentIn->tMs, 400);
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::segmentIn);
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(model->state().pendingSegmentIn);
    // O without an in-point says to press I first.
    press(window, Qt::Key_O);
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::segmentHint);
    EXPECT_EQ(model->state().keyFlash->value.text, "Press I first to set an in-point");

    // M drops a marker at the playhead into the clip's index and flashes its timecode.
    const auto seqBefore = flashSeq();
    press(window, Qt::Key_M);
    ASSERT_TRUE(pumpUntil([&] { return flashSeq() > seqBefore; }, 10));
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::marker);
    const auto markers = index::DatabaseMarkers(*model->state().database).markers(order[0]);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].tMs, 400);

    // The drop asks for the marker's editor; while it is open M is no marker key. Once closed, Shift+M
    // jumps to the next marker, wrapping to the first.
    ASSERT_TRUE(pumpUntil([&] { return model->state().pendingEditMarkerID.has_value(); }, 10));
    player->seconds = 0.1;
    press(window, Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(player->seconds, 0.1);
    model->mutableState().pendingEditMarkerID.reset();
    press(window, Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(player->seconds, 0.4);

    // With no playable clip, Space goes to the palette path and is passed on.
    player->playable = false;
    press(window, Qt::Key_Space);
    EXPECT_FALSE(player->playing);
}

TEST_F(KeyRouterTest, ABoundDigitConsumedByTheCaptureIsAStampNotARating) {
    MainWindow& window = addWindow();
    const auto order = gridOrder();
    ASSERT_TRUE(model->projects().activeLogProfile().binding(core::ModifierLayer::base, "2"))
        << "the palette binds the digit";
    auto capture = std::make_shared<FakeCapture>();
    capture->host = window.windowHandle();
    capture->consumes = {Qt::Key_2};
    model->mutableState().activePaletteCapture = capture;

    select(order[0]);
    press(window, Qt::Key_2);
    EXPECT_EQ(capture->offered, (std::vector<int>{Qt::Key_2}));
    EXPECT_EQ(model->state().selection, order[0]) << "a stamp does not advance";
    EXPECT_EQ(model->state().lastPaletteKeyOutcome, "palette key 2 \u2014 fired");

    // Not consumed: the digit rates and advances, and is not journalled.
    capture->consumes.clear();
    model->mutableState().lastPaletteKeyOutcome.clear();
    press(window, Qt::Key_2);
    EXPECT_EQ(model->state().selection, order[1]);
    EXPECT_TRUE(pumpUntil([&] { return model->state().ratingByAsset.contains(order[0]); }, 10));
    EXPECT_EQ(model->state().lastPaletteKeyOutcome, "");

    // Another window's capture is no capture surface for this window.
    capture->host = nullptr;
    capture->offered.clear();
    press(window, Qt::Key_2);
    EXPECT_TRUE(capture->offered.empty());
}

TEST_F(KeyRouterTest, ShiftCommaSeeksToTheSectionBoundaryAndDisabledSeekKeysPassOn) {
    MainWindow& window = addWindow();
    const auto order = gridOrder();
    select(order[0]);
    auto player = std::make_shared<FakePlayer>();
    model->mutableState().activePlayer = player;
    player->seconds = 0.3;
    press(window, Qt::Key_M); // a marker at 300
    ASSERT_TRUE(pumpUntil([&] { return model->state().markersRevision == 1; }, 10));

    player->seconds = 0.9;
    press(window, Qt::Key_Less, Qt::ShiftModifier);
    EXPECT_EQ(player->seconds, 0.3) << "back to the previous boundary";
    EXPECT_TRUE(player->relativeSeeks.empty());

    model->mutableState().seekKeysEnabled = false;
    press(window, Qt::Key_Comma);
    EXPECT_TRUE(player->relativeSeeks.empty()) << "the comma reached the palette path";
}

TEST_F(KeyRouterTest, CtrlArrowsArePassedOnToTheShortcutLayer) {
    MainWindow& window = addWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto order = gridOrder();
    select(order[0]);
    press(window, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(model->state().selection, order[1]);
    press(window, Qt::Key_Left, Qt::ControlModifier);
    press(window, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(model->state().selection, order[3]) << "stepping back from the first clip wraps to the last";
}

// Ctrl+digit reaches the palette's command digit: the active palette's Ctrl+4 stamps the selected clip.
TEST_F(KeyRouterTest, CtrlDigitsApplyThePalettesCommandDigit) {
    MainWindow& window = addWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    core::FieldDef::Init take;
    take.key = "take";
    take.label = "Take";
    take.target = core::FieldTarget::logField;
    core::LogSelectorProfile::Init palette;
    palette.id = "digits";
    palette.name = "Digits";
    palette.fields = {core::FieldDef(take)};
    palette.bindings = {core::KeyBinding(core::ModifierLayer::command, "4", core::BindingAction::stamp("take", "7"))};
    model->mutableState().logProfiles.push_back(core::LogSelectorProfile(palette));
    model->mutableState().activeLogProfileID = "digits";
    openProject();
    select(gridOrder()[0]);

    press(window, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return model->state().keyFlash.has_value(); }, 10));
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::stamp(4, {"7"}));
}

TEST(KeyFlashHUDLook, TextsSymbolsAndBorders) {
    struct Case {
        KeyFlash flash;
        const char* symbol;
        const char* text;
        bool flare;
        int ms;
    };
    const Case cases[] = {
        {KeyFlash::stamp(3, {}), "3.circle.fill", "Ctrl+3", false, 1500},
        {KeyFlash::stamp(3, {"a", "b"}), "3.circle.fill", "Ctrl+3 \u2192 a, b", false, 1500},
        {KeyFlash::miss("\u21E7K", "Sports"), "questionmark.circle",
         "Shift+K: no shortcut in \u201CSports\u201D", false, 1100},
        {KeyFlash::marker("0:01.250", core::MarkerColor::red), "bookmark.fill", "Marker \u00B7 0:01.250",
         false, 1500},
        {KeyFlash::line(Kind::segmentIn, "0:00.400"), "arrow.right.to.line.compact", "IN 0:00.400", false,
         1500},
        {KeyFlash::line(Kind::tagStamped, "Tagged"), "checkmark.seal.fill", "Tagged", true, 1500},
        {KeyFlash::line(Kind::segmentReviewed, "Kept"), "checkmark.rectangle.stack.fill", "Kept", true, 1500},
        {KeyFlash::line(Kind::blocked, "No"), "exclamationmark.circle", "No", false, 1100},
    };
    for (const Case& c : cases) {
        const auto look = KeyFlashHUD::lookOf(c.flash);
        EXPECT_EQ(look.symbol, c.symbol) << c.text;
        EXPECT_EQ(look.text.toStdString(), c.text);
        EXPECT_EQ(look.flareBorder, c.flare) << c.text;
        EXPECT_EQ(look.durationMs, c.ms) << c.text;
    }
    EXPECT_EQ(KeyFlashHUD::lookOf(KeyFlash::marker("x", core::MarkerColor::red)).symbolColor, QColor("red"));
    EXPECT_EQ(KeyFlashHUD::lookOf(KeyFlash::line(Kind::segmentIn, "x")).hint,
              QString::fromUtf8("O completes \u00B7 \u238B cancels"));
}

TEST_F(KeyRouterTest, AFlashClearsAfterItsOwnTimeAndANewerOneOutlivesTheOlderTimer) {
    MainWindow& window = addWindow();
    KeyFlashHUD hud(*model, window.centralWidget());
    auto& keyboard = model->keyboard();

    keyboard.raiseFlash(KeyFlash::line(Kind::hint, "first"));
    QTest::qWait(800);
    keyboard.raiseFlash(KeyFlash::line(Kind::hint, "first")); // same text: a new panel and timer
    const auto second = flashSeq();
    EXPECT_EQ(hud.shownSeq(), second);
    QTest::qWait(500); // past the first flash's 1.1 s
    ASSERT_TRUE(model->state().keyFlash) << "the older timer does not clear the newer flash";
    EXPECT_EQ(flashSeq(), second);
    EXPECT_TRUE(hud.isVisible());
    ASSERT_TRUE(pumpUntil([&] { return !model->state().keyFlash; }, 2));
    EXPECT_FALSE(hud.isVisible());
    keyboard.clearFlash(second); // clearing an old number changes nothing
    EXPECT_FALSE(model->state().keyFlash);
}

TEST(AnalysisHUDContent, FirstStatusWinsAndWorkingPrefixesSpin) {
    struct Case {
        std::optional<std::string> similarity;
        std::string quality;
        std::optional<std::string> people;
        std::optional<std::string> text;
        std::optional<std::string> symbol;
    };
    const Case cases[] = {
        {"Indexing for similarity\u2026 ", "", "Finding subjects\u2026 ", "Indexing for similarity\u2026 ",
         std::nullopt},
        {"Similar clips ready", "", std::nullopt, "Similar clips ready", "square.on.square.dashed"},
        {std::nullopt, "Scoring quality\u2026 ", std::nullopt, "Scoring quality\u2026 ", std::nullopt},
        {std::nullopt, "Preparing frames", std::nullopt, "Preparing frames", std::nullopt},
        {std::nullopt, "scoring done", std::nullopt, "scoring done", "wand.and.stars"},
        {std::nullopt, "", "Finding subjects\u2026 ", "Finding subjects\u2026 ", std::nullopt},
        {std::nullopt, "", "12 people", "12 people", "person.2"},
        {std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LibraryState state;
        state.similarityStatus = c.similarity;
        state.aestheticsStatus = c.quality;
        state.peopleScanStatus = c.people;
        const auto content = AnalysisHUD::contentOf(state);
        ASSERT_EQ(content.has_value(), c.text.has_value());
        if (!content) continue;
        EXPECT_EQ(content->text.toStdString(), *c.text);
        EXPECT_EQ(content->symbol, c.symbol) << *c.text;
    }
}

TEST_F(KeyRouterTest, TheHUDsOverTheWindow) {
    MainWindow& window = addWindow();
    KeyFlashHUD flash(*model, window.centralWidget());
    AnalysisHUD analysis(*model, window.centralWidget());
    model->keyboard().raiseFlash(KeyFlash::line(Kind::tagStamped, "Tagged \u201CGoal\u201D"));
    model->assign(&LibraryState::similarityStatus,
                  std::optional<std::string>("Indexing for similarity\u2026 "),
                  LibraryViewModel::Property::similarityStatus);
    EXPECT_TRUE(flash.isVisible());
    EXPECT_TRUE(analysis.spinning());
    EXPECT_EQ(analysis.text(), QString::fromUtf8("Indexing for similarity\u2026 "));
    EXPECT_GT(flash.y(), analysis.y());
    EXPECT_TRUE(flash.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(quillon::test::saveScreenshot(window, "key-flash-and-analysis-hud").isEmpty());
}

} // namespace
} // namespace quillon::app
