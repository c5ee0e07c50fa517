#include "app/views/main/MainWindowSheets.h"

#include "LibraryViewModelFixture.h"
#include "MainWindowOnScreen.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelPrompts.h"
#include "app/shell/RideraziScrimBackground.h"
#include "app/views/grid/BrowseGridColumn.h"
#include "app/views/grid/PosterFrameThumbnailSource.h"
#include "app/views/main/PalettePickerMenu.h"
#include "app/views/project/ProjectChip.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LogSelectorProfileStore.h"
#include "core/time/UnixTime.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "sidecar/format/ClipReasoning.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace quillon::core {

// Readable gate answers in failure messages.
inline void PrintTo(const LogFormatGate::Choice& choice, std::ostream* out) {
    constexpr const char* kinds[] = {"confirm", "skip", "cancel"};
    *out << kinds[static_cast<int>(choice.kind)] << " (" << choice.assignments.size() << " assignments)";
}

} // namespace quillon::core

namespace quillon::app::test {
namespace {

using Property = LibraryViewModel::Property;
using Sheet = MainWindowSheets::Sheet;
using Choice = core::LogFormatGate::Choice;

// The main window over a model of the test's card, with the window's sheets.
class MainWindowSheetsTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        content = showMainWindow(window, *model);
        ASSERT_TRUE(content);
    }
    void TearDown() override {
        window.reset();
        LibraryViewModelFixture::TearDown();
    }
    MainWindowSheets& sheets() { return content->sheets(); }
    void requestReset(std::vector<AssetID> ids) {
        model->assign(&LibraryState::pendingAIResetIDs, std::optional(std::move(ids)), Property::pendingAIResetIDs);
    }
    static QPushButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }
    static void storeReasoning(index::Database& db, const AssetID& id) {
        sidecar::ClipReasoning reasoning;
        reasoning.rationale = "r";
        index::DatabaseReasoning(db).storeReasoning(id, "p", reasoning, {}, {}, {}, {}, {}, core::unixTime(10));
    }
    static bool hasReasoning(index::Database& db, const AssetID& id) {
        return index::DatabaseReasoning(db).reasoning(id, "p").has_value();
    }

    std::unique_ptr<MainWindow> window;
    ContentView* content = nullptr;
};

TEST_F(MainWindowSheetsTest, TheResetTitleCountsTheClipsInTheSingularOrPlural) {
    const std::vector<AssetID> two{id(card / "A002.mov"), id(card / "A010.mp4")};
    const std::pair<std::vector<AssetID>, const char*> cases[] = {
        {{two[0]}, "Reset AI & log metadata on 1 clip?"},
        {two, "Reset AI & log metadata on 2 clips?"},
        {{}, "Reset AI & log metadata on 0 clips?"},
    };
    for (const auto& [ids, title] : cases) {
        requestReset(ids);
        ASSERT_TRUE(sheets().resetDialog()) << title;
        EXPECT_EQ(sheets().resetDialog()->text(), QString::fromUtf8(title));
        EXPECT_TRUE(sheets().resetDialog()->informativeText().startsWith("Clears AI reasoning (and keeps it cleared"));
        EXPECT_TRUE(sheets().resetDialog()->windowModality() == Qt::WindowModal);
    }
    // Answered elsewhere: the dialog goes and sets nothing.
    model->assign(&LibraryState::pendingAIResetIDs, std::nullopt, Property::pendingAIResetIDs);
    EXPECT_FALSE(sheets().resetDialog());
    EXPECT_FALSE(model->state().pendingAIResetIDs);
}

TEST_F(MainWindowSheetsTest, EscapeResetsNothingAndResetClearsTheRequestBeforeResettingTheIDsItRead) {
    open({card});
    const AssetID a = id(card / "A002.mov"), b = id(card / "A010.mp4");
    auto db = model->state().database;
    ASSERT_TRUE(db);
    for (const auto& clip : {a, b}) storeReasoning(*db, clip);
    model->assign(&LibraryState::suggestedPendingIDs, AssetIDSet{a, b}, Property::suggestedPendingIDs);

    requestReset({a});
    ASSERT_TRUE(sheets().resetDialog());
    QTest::keyClick(sheets().resetDialog(), Qt::Key_Escape);
    EXPECT_FALSE(sheets().resetDialog());
    EXPECT_FALSE(model->state().pendingAIResetIDs);
    EXPECT_EQ(model->state().suggestedPendingIDs, (AssetIDSet{a, b})) << "Escape resets nothing";
    EXPECT_TRUE(hasReasoning(*db, a));

    requestReset({a});
    std::optional<bool> untouchedWhenCleared;
    const auto watch = QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property property) {
        if (property == Property::pendingAIResetIDs && !model->state().pendingAIResetIDs)
            untouchedWhenCleared = model->state().suggestedPendingIDs.contains(a);
    });
    QTest::mouseClick(button(sheets().resetDialog(), "reset"), Qt::LeftButton);
    QObject::disconnect(watch);
    EXPECT_EQ(untouchedWhenCleared, true) << "the request is cleared before the reset starts";
    EXPECT_FALSE(sheets().resetDialog());
    EXPECT_EQ(model->state().suggestedPendingIDs, AssetIDSet{b});
    EXPECT_TRUE(pumpUntil([&] { return !hasReasoning(*db, a); }));
    EXPECT_TRUE(hasReasoning(*db, b)) << "only the ids the dialog showed are reset";
}

TEST_F(MainWindowSheetsTest, TheLearnedToastCountsTheFieldsAndTheRowsOfTheFirstLookupTable) {
    core::LogSelectorProfile::Init init;
    init.name = "Derby";
    for (const char* key : {"players", "take", "play", "keywords", "subjects"}) {
        core::FieldDef::Init field;
        field.key = key;
        field.label = key;
        init.fields.emplace_back(std::move(field));
    }
    core::LookupTable::Init roster, other;
    roster.id = "roster";
    for (int i = 0; i < 12; ++i) roster.rows.push_back({{"name", std::to_string(i)}});
    other.id = "other";
    other.rows.push_back({{"name", "x"}});
    init.lookupTables = {core::LookupTable(std::move(other)), core::LookupTable(std::move(roster))};
    const core::LogSelectorProfile withTables(init);
    init.lookupTables.clear();
    init.fields.resize(2);
    const core::LogSelectorProfile without(init);
    init.lookupTables = {withTables.lookupTables[1]};
    const core::LogSelectorProfile rosterFirst(init);

    const std::pair<const core::LogSelectorProfile*, const char*> cases[] = {
        {&rosterFirst, "Learned \u201cDerby\u201d \u2014 2 fields, 12 subjects. It's now active."},
        {&withTables, "Learned \u201cDerby\u201d \u2014 5 fields, 1 subjects. It's now active."},
        {&without, "Learned \u201cDerby\u201d \u2014 2 fields, 0 subjects. It's now active."},
    };
    for (const auto& [palette, toast] : cases) EXPECT_EQ(MainWindowSheets::learnedToastText(*palette), QString::fromUtf8(toast));
}

TEST_F(MainWindowSheetsTest, LearningStoresAUniquelyNamedActivePaletteAndToastsIt) {
    open({card});
    const auto learn = [&](const QString& typed) {
        sheets().promptLearn(QStringLiteral("Card"));
        auto* dialog = qobject_cast<QInputDialog*>(sheets().learnDialog());
        EXPECT_TRUE(dialog && sheets().showLearnPrompt());
        if (!dialog) return;
        auto* field = dialog->findChild<QLineEdit*>();
        EXPECT_EQ(field->text(), "Card");
        EXPECT_EQ(field->placeholderText(), "Profile name");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(sheets().showLearnPrompt());
    };

    sheets().promptLearn(QStringLiteral("Card"));
    auto* dialog = qobject_cast<QInputDialog*>(sheets().learnDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Learn a Logging Palette from These Files");
    EXPECT_EQ(dialog->labelText(), "Reverse-engineers the tagging convention from the 4 files shown into a new logging palette "
                                   "(fields, subjects, vocabulary) and makes it active. Edit it afterward in the Logging "
                                   "Palette window.");
    EXPECT_EQ(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(), "Learn");
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(sheets().learnDialog());
    EXPECT_FALSE(content->learnedToast()) << "Cancel learns nothing";

    learn(QStringLiteral("  Match Day "));
    ASSERT_TRUE(content->learnedToast());
    const auto& palettes = model->state().logProfiles;
    const auto first = std::find_if(palettes.begin(), palettes.end(), [](const auto& p) { return p.name == "Match Day"; });
    ASSERT_NE(first, palettes.end());
    EXPECT_EQ(model->state().activeLogProfileID, first->id);
    EXPECT_EQ(*content->learnedToast(), MainWindowSheets::learnedToastText(*first));

    learn(QStringLiteral("Match Day"));
    EXPECT_EQ(model->state().activeLogProfileID, "match-day-2");
    EXPECT_TRUE(content->learnedToast()->startsWith(QString::fromUtf8("Learned \u201cMatch Day 2\u201d")));
    const auto stored = core::LogSelectorProfileStore().userProfiles();
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const auto& p) { return p.name.starts_with("Match Day"); }), 2);
}

// The toolbar's palette picker names the active palette and opens the learn prompt with the folder's name.
TEST_F(MainWindowSheetsTest, TheToolbarPalettePickerOpensTheLearnPrompt) {
    open({card});
    auto* button = content->findChild<QToolButton*>("paletteSlot");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), ProjectChip::verbatimTitle(QString::fromStdString(model->projects().activeLogProfile().name)))
        << "the name as it stands, \"&\" included";
    auto* picker = qobject_cast<PalettePickerMenu*>(button->menu());
    ASSERT_TRUE(picker);
    picker->popup(button->mapToGlobal(QPoint(0, button->height())));
    pumpUntil([&] { return !picker->actions().isEmpty(); }, 5);
    QAction* learn = nullptr;
    for (auto* action : picker->actions())
        if (action->text() == QString::fromUtf8("Learn from these files\u2026")) learn = action;
    ASSERT_TRUE(learn);
    learn->trigger();
    picker->close();
    auto* dialog = qobject_cast<QInputDialog*>(sheets().learnDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textValue().toStdString(), model->prompts().defaultLearnName());
    QTest::keyClick(dialog, Qt::Key_Escape);

    content->setMode(core::AppMode::ingest);
    EXPECT_FALSE(button->isVisible()) << "not offered outside browse, reel and rename";
}

TEST_F(MainWindowSheetsTest, LearningFromFewerThanThreeClipsShowsNoToast) {
    open({card / "Sub"});
    sheets().promptLearn(QString());
    auto* dialog = qobject_cast<QInputDialog*>(sheets().learnDialog());
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(content->learnedToast());
    EXPECT_EQ(model->prompts().learnLogProfile("x"), std::nullopt);
}

TEST_F(MainWindowSheetsTest, TheLogFormatGateIsResolvedOnceByItsButtonsAndCancelledByEscape) {
    const std::pair<const char*, Choice> cases[] = {
        {"confirm", Choice::confirm({})},
        {"skip", Choice::skip()},
        {"cancel", Choice::cancel()},
        {"", Choice::cancel()}, // Escape
    };
    for (const auto& [name, expected] : cases) {
        std::vector<Choice> answers;
        LogFormatGatePrompt prompt{core::Uuid::random(), "Preparing 3 clips", "2 Rec.709", {{"C300 clips", {}, std::nullopt}}, 1,
                                   "<b>batch</b>"};
        model->prompts().presentLogFormatGate(prompt, [&](const Choice& choice) { answers.push_back(choice); });
        QDialog* sheet = sheets().sheet(Sheet::logFormatGate);
        ASSERT_TRUE(sheet) << name;
        EXPECT_EQ(sheet->findChild<QLabel*>("gateBatchSummary")->text(), "<b>batch</b>");
        if (*name)
            QTest::mouseClick(button(sheet, name), Qt::LeftButton);
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_EQ(answers, std::vector<Choice>{expected}) << name;
        EXPECT_FALSE(model->state().logFormatGatePrompt);
        EXPECT_FALSE(model->state().logFormatGateContinuation);
        EXPECT_FALSE(sheets().sheet(Sheet::logFormatGate)) << name;
    }
}

TEST_F(MainWindowSheetsTest, ClosingASheetClearsItsRequestAndOnlyTheRequestItShowed) {
    struct Case {
        Sheet sheet;
        const char* objectName;
        std::function<void()> request;
        std::function<bool()> requested;
    };
    const auto set = [&](auto member, auto value, Property property) {
        return [=, this] { model->assign(member, value, property); };
    };
    const Case cases[] = {
        {Sheet::duplicateSetup, "duplicateScanSetupView", set(&LibraryState::showDuplicateSetup, true, Property::showDuplicateSetup),
         [&] { return model->state().showDuplicateSetup; }},
        {Sheet::projectBrief, "projectBriefEditorView",
         set(&LibraryState::briefEditorProjectID, std::optional<std::string>("p1"), Property::briefEditorProjectID),
         [&] { return model->state().briefEditorProjectID.has_value(); }},
        {Sheet::smartBinEditor, "smartBinEditorView",
         set(&LibraryState::smartBinEditor, std::optional(SmartBinEditor::create(std::nullopt)), Property::smartBinEditor),
         [&] { return model->state().smartBinEditor.has_value(); }},
        {Sheet::storyboard, "sequenceStoryboardView",
         set(&LibraryState::storyboardTarget, std::optional(StoryboardTarget{"p1", "s1"}), Property::storyboardTarget),
         [&] { return model->state().storyboardTarget.has_value(); }},
        {Sheet::subjectReview, "subjectReviewSheet",
         set(&LibraryState::subjectReview, std::optional(SubjectReviewState{"e1", "Ada", {}}), Property::subjectReview),
         [&] { return model->state().subjectReview.has_value(); }},
        {Sheet::findSubjects, "findSubjectsSheet",
         set(&LibraryState::findSubjectsRequest, std::optional(FindSubjectsRequest{"r1", std::nullopt}), Property::findSubjectsRequest),
         [&] { return model->state().findSubjectsRequest.has_value(); }},
        {Sheet::projectGate, "projectGateSheet",
         set(&LibraryState::projectGatePrompt, std::optional(ProjectGatePrompt{core::Uuid::random(), "x"}), Property::projectGatePrompt),
         [&] { return model->state().projectGatePrompt.has_value(); }},
    };
    for (const Case& c : cases) {
        c.request();
        QDialog* sheet = sheets().sheet(c.sheet);
        ASSERT_TRUE(sheet) << c.objectName;
        EXPECT_EQ(sheet->objectName(), c.objectName);
        EXPECT_TRUE(sheet->windowModality() == Qt::WindowModal);
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(c.requested()) << c.objectName;
        EXPECT_FALSE(sheets().sheet(c.sheet)) << c.objectName;

        c.request();
        QTest::mouseClick(sheets().sheet(c.sheet)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close), Qt::LeftButton);
        EXPECT_FALSE(c.requested()) << c.objectName << " closed by its button";
    }

    // A newer request that replaces the shown one gets a sheet of its own and survives the old one's closing.
    model->assign(&LibraryState::findSubjectsRequest, std::optional(FindSubjectsRequest{"r1", std::nullopt}),
                  Property::findSubjectsRequest);
    QPointer<QDialog> first = sheets().sheet(Sheet::findSubjects);
    model->assign(&LibraryState::findSubjectsRequest, std::optional(FindSubjectsRequest{"r2", std::nullopt}),
                  Property::findSubjectsRequest);
    ASSERT_TRUE(sheets().sheet(Sheet::findSubjects));
    EXPECT_NE(sheets().sheet(Sheet::findSubjects), first.data());
    ASSERT_TRUE(model->state().findSubjectsRequest);
    EXPECT_EQ(model->state().findSubjectsRequest->id, "r2");
}

TEST_F(MainWindowSheetsTest, TheProjectGateShowsItsReasonAsPlainTextOnTheScrim) {
    const std::string reason = "<b>Subjects</b> need a project & <img src=\"/etc/passwd\">";
    model->assign(&LibraryState::projectGatePrompt, std::optional(ProjectGatePrompt{core::Uuid::random(), reason}),
                  Property::projectGatePrompt);
    QDialog* sheet = sheets().sheet(Sheet::projectGate);
    ASSERT_TRUE(sheet);
    auto* label = sheet->findChild<QLabel*>("gateReason");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QString::fromStdString(reason));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(qobject_cast<RideraziScrimBackground*>(sheet->findChild<QWidget*>("sheetSurface")));
}

TEST_F(MainWindowSheetsTest, ScreenshotOfTheResetConfirmationOverTheWindowWithClips) {
    content->browseGridSlot()->addWidget(new BrowseGridColumn(*model, std::make_shared<PosterFrameThumbnailSource>()));
    open({card});
    requestReset({id(card / "A002.mov"), id(card / "A010.mp4")});
    QMessageBox* box = sheets().resetDialog();
    ASSERT_TRUE(box);
    QTest::qWait(300); // thumbnails
    // The sheet is a window of its own: drawn over the window's grab, centred below its top edge.
    QPixmap shot = window->grab();
    const QPixmap dialog = box->grab();
    QPainter painter(&shot);
    painter.drawPixmap((shot.width() - dialog.width()) / 2, 40, dialog);
    painter.end();
    QLabel canvas;
    canvas.setPixmap(shot);
    canvas.resize(shot.size());
    EXPECT_FALSE(quillon::test::saveScreenshot(canvas, "main-window-reset-confirmation").isEmpty());
}

} // namespace
} // namespace quillon::app::test
