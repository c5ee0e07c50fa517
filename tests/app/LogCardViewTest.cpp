#include "app/views/logging/LogCardView.h"

#include "LibraryViewModelEditsFixture.h"
#include "Screenshot.h"
#include "app/library/LibraryViewModelBatchConfirm.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/LogInputController.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/views/logging/CommitTextField.h"
#include "app/views/logging/LogCardText.h"
#include "app/views/logging/ProfileFieldRow.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarPaths.h"

#include <QApplication>
#include <QFileInfo>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;

core::FieldDef def(std::string key, FieldKind kind, std::vector<std::string> options = {}) {
    core::FieldDef::Init init;
    init.key = key;
    init.label = key == "action" ? "Action" : key;
    init.kind = kind;
    init.options = std::move(options);
    init.target = FieldTarget::logField;
    return core::FieldDef(std::move(init));
}

core::LogSelectorProfile fieldPalette(std::string name, std::vector<core::FieldDef> fields) {
    core::LogSelectorProfile::Init init;
    init.name = std::move(name);
    init.fields = std::move(fields);
    init.codeLayers = {core::CodeLayer(core::ModifierLayer::shift, "action", "plays")};
    return core::LogSelectorProfile(std::move(init));
}

class LogCardViewTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        second = id(card / "A010.mp4");
        std::vector<core::FieldDef> many{def("action", FieldKind::text), def("play", FieldKind::select, {"tackle", "pass", "shot"})};
        for (int i = 1; i <= 12; ++i) many.push_back(def("note" + std::to_string(i), FieldKind::text));
        model->mutableState().logProfiles = {fieldPalette("Match", many),
                                             fieldPalette("Training", {def("drill", FieldKind::text)})};
        model->preferences().setActiveLogProfile("match");
        // The palette's fields belong to a project: logging needs an active one.
        openProject();
    }
    void TearDown() override {
        window.reset();
        LibraryViewModelEditsFixture::TearDown();
    }

    LogCardView& show(const AssetID& clip) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        cardView = new LogCardView(*model, model->state().assetByID.at(clip), window.get());
        layout->addWidget(cardView);
        window->resize(460, 520);
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        return *cardView;
    }
    template <class W = QWidget> W* find(const char* name) const {
        QApplication::processEvents();
        return cardView->findChild<W*>(name);
    }
    bool shown(const char* name) const {
        auto* widget = find(name);
        return widget && widget->isVisibleTo(window.get());
    }
    QString textOf(const char* name) const { return find<QLabel>(name)->text(); }
    std::optional<std::string> stored(index::Database& db, const AssetID& clip, const std::string& key) {
        const auto fields = index::DatabaseLogFields(db).logFields(clip);
        const auto it = fields.find(key);
        if (it == fields.end() || !it->second.value.text()) return std::nullopt;
        return *it->second.value.text();
    }
    void type(const std::string& key, const QString& text) {
        auto* editor = cardView->row(key)->findChild<CommitTextField*>("commitText")->editor();
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Strands the offline clip: its write fails every time, and each flush tries it again at once.
    void strandOfflineClip() {
        auto& through = model->sidecarWriteThrough();
        through.mark(offline, core::SidecarCarrier::jsonOnly);
        ASSERT_TRUE(pumpUntil([&] {
            if (!through.stranded().empty()) return true;
            if (through.inFlightCount() == 0) through.flush();
            return false;
        }));
        ASSERT_TRUE(pumpUntil([&] { return !model->state().strandedSidecarWrites.empty(); }));
    }

    void pressConfirmShortcut() {
        QWidget* target = QApplication::focusWidget();
        if (!target || !cardView->isAncestorOf(target)) target = cardView->row("action");
        QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
    }
    static void reason(index::Database& db, const AssetID& clip, std::map<std::string, std::vector<std::string>> fields) {
        sidecar::ClipReasoning reasoning;
        reasoning.fields = std::move(fields);
        index::DatabaseReasoning(db).storeReasoning(clip, "match", reasoning, "m", std::nullopt, std::nullopt, "local", {},
                                                    core::UnixTime{});
    }

    AssetID second;
    std::unique_ptr<QWidget> window;
    LogCardView* cardView = nullptr;
};

TEST_F(LogCardViewTest, ATypedValueLandsInTheClipsIndexMarksItsSidecarAndTurnsThePill) {
    auto& view = show(local);
    ASSERT_TRUE(pumpUntil([&] { return view.row("action") != nullptr; }));
    EXPECT_EQ(textOf("statusPill"), "Unlogged");
    EXPECT_FALSE(shown("batchBanner")) << "a clip alone is not a batch";
    EXPECT_FALSE(shown("writeBackStatus")) << "nothing pending, nothing stranded";

    type("action", "tackle");
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, local, "action") == "tackle"; }));
    EXPECT_EQ(stored(*primary, second, "action"), std::nullopt) << "the edit reached only the card's clip";
    ASSERT_TRUE(pumpUntil([&] { return shown("pendingRow"); })) << "the clip waits for its sidecar";
    EXPECT_EQ(model->state().sidecarWriteBackPending, 1);
    ASSERT_TRUE(pumpUntil([&] { return textOf("statusPill") == "Logged"; }));
    EXPECT_TRUE(find<QLabel>("statusPill")->property("logged").toBool());
    EXPECT_EQ(textOf("pendingText"),
              "Writing 1 clip to disk \u2014 this finishes in the background, even if you leave this tab.");
    EXPECT_FALSE(shown("strandedBox"));

    const auto json = sidecar::SidecarPaths::quillJSONURL(local.rawValue());
    ASSERT_TRUE(breadcrumbWritten("write-through sidecar \u2014 A002.mov"));
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(json) && slurp(json).find("tackle") != std::string::npos; }));
    ASSERT_TRUE(pumpUntil([&] { return !shown("writeBackStatus"); })) << "written: the status shows nothing";
}

TEST_F(LogCardViewTest, AMultiClipSelectionShowsTheBannerAndAnEditReachesEveryShownClip) {
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    auto& view = show(local);
    ASSERT_TRUE(shown("batchBanner"));
    EXPECT_EQ(textOf("bannerTitle"), "2 clips selected \u2014 your edits apply to all 2");
    EXPECT_EQ(find("batchBanner")->accessibleName(),
              "Batch mode: your edits apply to 2 selected clips; AI suggestions apply only to the clip they came from");
    EXPECT_EQ(view.batchCount(), 2);
    EXPECT_EQ(view.confirmAffordance().action, core::ConfirmAllAffordance::Action::selection);
    EXPECT_TRUE(shown("confirmSelectionRow")) << "batch mode shows the selection confirm whatever is pending";
    EXPECT_EQ(find<QPushButton>("confirmSelection")->text(), "Confirm 2 clips");

    type("action", "sprint");
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, second, "action") == "sprint"; }));
    EXPECT_EQ(stored(*primary, local, "action"), "sprint");

    // The grid's filter hides the other selected clip: the card addresses its own clip again, live.
    model->filter().setSearchHits(std::unordered_set<AssetID>{local});
    EXPECT_EQ(view.batchCount(), 1);
    EXPECT_FALSE(shown("batchBanner"));
    EXPECT_FALSE(shown("confirmSelectionRow"));
}

TEST_F(LogCardViewTest, ASelectionWithoutTheCardsClipIsNoBatch) {
    model->selection().select(second, SelectionWriteReason::click);
    model->selection().toggleSelect(id(card / "still.jpg"));
    auto& view = show(local);
    EXPECT_EQ(view.batchCount(), 1);
    EXPECT_FALSE(shown("batchBanner"));
}

TEST_F(LogCardViewTest, RetryQueuesStrandedClipsAgainAndDismissOnlyHidesThem) {
    show(local);
    strandOfflineClip();
    ASSERT_TRUE(shown("strandedBox"));
    EXPECT_FALSE(shown("pendingRow")) << "stranded clips take precedence";
    EXPECT_EQ(textOf("strandedHeadline"),
              "1 clip could not be written to disk. The values are safe in your library; the file beside the media is out of date.");
    QStringList lines;
    for (auto* label : cardView->findChild<QFrame*>("strandedBox")->findChildren<QLabel*>("cappedLine"))
        lines << label->property("fullText").toString();
    EXPECT_EQ(lines, QStringList{"\u2022 C003.mov"});
    const std::string attempt = "write-through sidecar NOT WRITTEN, will retry \u2014 C003.mov";
    ASSERT_TRUE(breadcrumbWritten(attempt));
    const auto attempts = countOf(attempt);

    QTest::mouseClick(find("retryStranded"), Qt::LeftButton);
    EXPECT_TRUE(model->sidecarWriteThrough().stranded().empty());
    EXPECT_TRUE(model->state().strandedSidecarWrites.empty());
    EXPECT_FALSE(shown("strandedBox"));
    EXPECT_TRUE(pumpUntil([&] { return countOf(attempt) > attempts; })) << "the clip is written again at once";

    strandOfflineClip();
    ASSERT_TRUE(shown("strandedBox"));
    QTest::mouseClick(find("dismissStranded"), Qt::LeftButton);
    EXPECT_FALSE(shown("strandedBox"));
    EXPECT_TRUE(model->state().strandedSidecarWrites.empty());
    EXPECT_TRUE(pendingSidecars().empty()) << "dismissing queues nothing";
    EXPECT_EQ(model->sidecarWriteThrough().inFlightCount(), 0) << "and writes nothing";
}

TEST_F(LogCardViewTest, ThePickerSwitchesThePaletteOnlyByAPersonsChoiceAndAProjectLocksIt) {
    auto& view = show(local);
    auto* picker = find<QComboBox>("palettePicker");
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), "Match");
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_DOUBLE_EQ(qobject_cast<QGraphicsOpacityEffect*>(picker->graphicsEffect())->opacity(), 1.0);
    EXPECT_EQ(picker->toolTip(), "Active logging palette for this clip");
    EXPECT_EQ(textOf("keyboardHint"), "\u201CMatch\u201D \u00B7 press a mapped key to log \u00B7 hold Shift + code \u2192 Action");
    const auto revision = model->state().profilesRevision;

    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(model->state().activeLogProfileID, "training");
    EXPECT_GT(model->state().profilesRevision, revision);
    EXPECT_EQ(view.row("action"), nullptr);
    ASSERT_NE(view.row("drill"), nullptr) << "the rows follow the palette in force";
    EXPECT_EQ(textOf("keyboardHint"),
              "\u201CTraining\u201D \u00B7 press a mapped key to log \u00B7 no code layer \u2014 add one in the palette's Data tab");

    // A project with its own palette owns it: the picker is locked and names the project.
    core::ClipProject::Init init;
    init.id = "p2";
    init.name = "Cup Final";
    core::ClipProject project(std::move(init));
    project.palette = fieldPalette("Final", {def("action", FieldKind::text)});
    model->mutableState().projects.emplace("p2", project);
    model->assign(&LibraryState::activeProjectID, std::optional<std::string>("p2"), LibraryViewModel::Property::activeProjectID);
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_DOUBLE_EQ(qobject_cast<QGraphicsOpacityEffect*>(picker->graphicsEffect())->opacity(), 0.55) << "dimmed";
    EXPECT_EQ(picker->toolTip(), "Palette set by project \u201CCup Final\u201D \u2014 the project owns its palette. Detach or change it from "
                                 "the project, not per clip.");
    EXPECT_EQ(textOf("keyboardHint"), "\u201CFinal\u201D, set by project \u201CCup Final\u201D \u00B7 press a mapped key to log \u00B7 "
                                      "hold Shift + code \u2192 Action");
    EXPECT_NE(view.row("action"), nullptr);
    EXPECT_EQ(model->state().activeLogProfileID, "training") << "refreshing the picker chose nothing";
}

TEST_F(LogCardViewTest, APendingFieldFocusScrollsToItsRowAndIsClearedUnlessThePaletteLacksIt) {
    auto& view = show(local);
    auto* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 0; })) << "the rows overflow the card";
    EXPECT_EQ(bar->value(), 0);

    model->assign(&LibraryState::pendingFieldFocusKey, std::optional<std::string>("unknown"), LibraryViewModel::Property::pendingFieldFocusKey);
    EXPECT_EQ(model->state().pendingFieldFocusKey, "unknown");
    EXPECT_EQ(bar->value(), 0);

    model->assign(&LibraryState::pendingFieldFocusKey, std::optional<std::string>("note5"), LibraryViewModel::Property::pendingFieldFocusKey);
    EXPECT_EQ(model->state().pendingFieldFocusKey, std::nullopt);
    EXPECT_GT(bar->value(), 0);
    const auto* target = view.row("note5");
    const int centre = target->mapTo(view.scrollArea()->widget(), QPoint(0, target->height() / 2)).y() - bar->value();
    EXPECT_NEAR(centre, view.scrollArea()->viewport()->height() / 2, target->height() + 1);
}

TEST_F(LogCardViewTest, ConfirmAllAndCtrlReturnConfirmTheClipsOwnSuggestions) {
    index::DatabaseUserScalars(*primary).setTitle("a tackle near the line", local);
    sidecar::ClipReasoning why;
    why.rationale = "a defender wraps up the runner";
    model->mutableState().reasoningCache[core::ReasoningCacheKey{local, "match", core::TaskIntent::full}] = why;
    model->mutableState().reasoningProviderByAsset[core::ReasoningCacheKey{local, "match", core::TaskIntent::full}] = "local";
    auto& view = show(local);
    ASSERT_TRUE(pumpUntil([&] { return view.controller().suggestions().contains("play"); }));
    const auto pending = view.controller().suggestions().size();
    ASSERT_TRUE(shown("aiSuggestionBar"));
    EXPECT_EQ(textOf("suggestionTitle").toStdString(), LogCardText::suggestionBarTitle(pending));
    EXPECT_EQ(textOf("reviewHintText").toStdString(), LogCardText::reviewHint(pending));
    EXPECT_TRUE(shown("confirmAll"));
    EXPECT_FALSE(shown("confirmSelectionRow"));
    EXPECT_FALSE(shown("reviewedPerClip"));
    ASSERT_TRUE(shown("provenanceBadge"));
    EXPECT_EQ(textOf("provenanceBadge"), "local");
    EXPECT_TRUE(find("provenanceBadge")->toolTip().contains("this computer"));
    EXPECT_FALSE(find("provenanceBadge")->toolTip().contains("Mac"));

    pressConfirmShortcut();
    ASSERT_TRUE(pumpUntil([&] { return stored(*primary, local, "play") == "tackle"; }));
    ASSERT_TRUE(pumpUntil([&] { return view.controller().suggestions().empty(); }));
    EXPECT_FALSE(shown("aiSuggestionBar"));
    EXPECT_FALSE(shown("reviewHint"));
    EXPECT_FALSE(model->state().lastBatchConfirm) << "one clip confirms in place, not as a batch";
}

TEST_F(LogCardViewTest, CtrlReturnWithNothingPendingOnOneClipDoesNothing) {
    auto& view = show(second);
    ASSERT_TRUE(pumpUntil([&] { return view.controller().assetID() == second; }));
    EXPECT_EQ(view.confirmAffordance().action, core::ConfirmAllAffordance::Action::none);
    EXPECT_FALSE(shown("aiSuggestionBar"));
    pressConfirmShortcut();
    QTest::qWait(200);
    EXPECT_TRUE(index::DatabaseLogFields(*primary).logFields(second).empty());
    EXPECT_FALSE(model->state().confirmingSelection);
    EXPECT_FALSE(model->state().lastBatchConfirm);
}

TEST_F(LogCardViewTest, CtrlReturnInBatchModeConfirmsEachClipsOwnSuggestionsAndTheResultBoxUndoesAndDismisses) {
    reason(*primary, local, {{"play", {"pass"}}});
    reason(*primary, second, {{"play", {"shot"}}});
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    auto& view = show(local);
    EXPECT_FALSE(shown("batchConfirmResult"));
    EXPECT_EQ(view.confirmAffordance().action, core::ConfirmAllAffordance::Action::selection);
    EXPECT_FALSE(shown("confirmAll")) << "batch mode has no per-clip confirm";

    pressConfirmShortcut();
    ASSERT_TRUE(pumpUntil([&] { return model->state().lastBatchConfirm.has_value() && !model->state().confirmingSelection; }));
    EXPECT_EQ(stored(*primary, local, "play"), "pass");
    EXPECT_EQ(stored(*primary, second, "play"), "shot") << "each clip got its own value";
    ASSERT_TRUE(shown("batchConfirmResult"));
    EXPECT_FALSE(find("batchConfirmResult")->property("problem").toBool());
    EXPECT_EQ(textOf("batchSummary"), "Confirmed 2 clips \u2014 2 fields.");
    ASSERT_TRUE(shown("undoBatch"));
    EXPECT_TRUE(find<QPushButton>("confirmSelection")->isEnabled());

    QTest::mouseClick(find("undoBatch"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return model->state().batchUndoCount == 0; }));
    ASSERT_TRUE(pumpUntil([&] { return !stored(*primary, second, "play"); }));
    EXPECT_EQ(stored(*primary, local, "play"), std::nullopt);
    EXPECT_FALSE(shown("undoBatch")) << "nothing left to undo";
    EXPECT_TRUE(shown("batchConfirmResult")) << "the outcome stays until dismissed";

    QTest::mouseClick(find("dismissBatchResult"), Qt::LeftButton);
    EXPECT_FALSE(model->state().lastBatchConfirm);
    EXPECT_FALSE(shown("batchConfirmResult"));
}

TEST_F(LogCardViewTest, TheCardWithABuiltInPaletteOnScreen) {
    auto sports = core::DefaultLogSelectorProfiles::sports();
    model->mutableState().logProfiles = {sports, core::DefaultLogSelectorProfiles::interview()};
    model->preferences().setActiveLogProfile(sports.id);
    index::DatabaseUserScalars(*primary).setTitle("a goal after a corner kick", local);
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    auto& view = show(local);
    window->resize(520, 900);
    ASSERT_TRUE(pumpUntil([&] { return view.controller().assetID() == local; }));
    for (const auto& field : sports.fields) EXPECT_NE(view.row(field.key), nullptr) << field.key;
    EXPECT_EQ(find<QComboBox>("palettePicker")->currentText(), QString::fromStdString(sports.name));
    QTest::qWait(300);
    const QString path = quillon::test::saveScreenshot(*window, "log-card");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_GT(QFileInfo(path).size(), 0);
}

} // namespace
} // namespace quillon::app
