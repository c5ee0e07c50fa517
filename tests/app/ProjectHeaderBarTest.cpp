#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelProjects.h"
#include "app/views/project/ProjectDigestChip.h"
#include "app/views/project/ProjectHeaderBar.h"
#include "app/library/LibraryViewModelFilter.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/platform/PathKey.h"
#include "core/projects/ProjectStore.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace quillon::app {
namespace {

using namespace test;
using core::ClipProject;
using core::ProjectMember;
using Property = LibraryViewModel::Property;

// A name as a button or menu title carries it, shown verbatim.
QString title(const std::string& name) {
    return QString::fromStdString(name).replace("&", "&&");
}

// Lets the bar rebuild and the rows it replaced go away.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ProjectMember member(const std::string& id, const fs::path& path, std::optional<std::string> pinKind = std::nullopt) {
    return ProjectMember(id, std::nullopt, path.string(), "i", std::nullopt, std::move(pinKind), false, {}, {});
}

// A project of the card on volume A, stored in the volume's project folder and loaded with the card: two
// members found in the card, one whose file is gone, and a bin nested inside it.
class ProjectHeaderBarTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        ClipProject main(ClipProject::Init{.id = "p1",
                                           .name = "Match <b>Day</b> & Co",
                                           .brief = core::ProjectBrief{.deliverableType = "selects"},
                                           .members = {member("m1", card / "A002.mov"), member("m2", card / "A010.mp4"),
                                                       member("m3", volA / "gone" / "lost.mov")},
                                           .preferredEngineFamily = "surge"});
        ClipProject bin(ClipProject::Init{.id = "b1", .name = "Goals", .members = {member("m4", card / "A002.mov")},
                                          .parentID = "p1"});
        ClipProject smart(ClipProject::Init{.id = "s1",
                                            .name = "Videos",
                                            .members = {member("m5", card / "A002.mov", "pin")},
                                            .smartQuery = "kind:video",
                                            .smartScope = "Card"});
        ClipProject orphan(ClipProject::Init{.id = "o1", .name = "Orphan", .parentID = "nowhere"});
        ClipProject gone(ClipProject::Init{.id = "d1", .name = "Deleted", .deleted = true});
        core::ProjectStore store(volA);
        for (const auto& p : {main, bin, smart, orphan, gone}) store.upsert(p);
        open({card});
        ASSERT_TRUE(pumpUntil([&] { return model->state().projects.size() == 5; }));
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        bar = new ProjectHeaderBar(*model, host.get());
        column->addWidget(bar);
        host->resize(1300, 40);
        host->show();
    }
    void TearDown() override {
        host.reset();
        LibraryViewModelFixture::TearDown();
    }
    void activate(const std::string& id) {
        model->assign(&LibraryState::activeProjectID, std::optional<std::string>(id), Property::activeProjectID);
        settle();
    }
    template <class W = QWidget> W* item(const char* name) const { return bar->findChild<W*>(name); }
    QString labelText(const char* name) const {
        auto* label = item<QLabel>(name);
        return label ? label->text() : QString("<none>");
    }
    QString buttonText(const char* name) const {
        auto* button = item<QAbstractButton>(name);
        return button ? button->text() : QString("<none>");
    }
    // The tooltip as the person reads it (the markup that keeps it plain taken off).
    QString tip(const char* name) const {
        auto* w = item(name);
        if (!w) return "<none>";
        QTextDocument doc;
        doc.setHtml(w->toolTip());
        return doc.toPlainText();
    }

    std::unique_ptr<QWidget> host;
    ProjectHeaderBar* bar = nullptr;
};

TEST_F(ProjectHeaderBarTest, NoBarWithoutALiveActiveProject) {
    EXPECT_TRUE(bar->isHidden());
    for (const char* id : {"d1", "unknown"}) {
        activate(id);
        EXPECT_TRUE(bar->isHidden()) << id;
        EXPECT_EQ(item("name"), nullptr) << id << ": no empty bar either";
    }
    activate("p1");
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(ProjectHeaderBarTest, PlainProjectNamesItselfCountsMembersAndExplainsTheLostOne) {
    activate("p1");
    EXPECT_EQ(item("icon")->property("symbol").toString(), "rectangle.stack.fill");
    EXPECT_EQ(labelText("name"), "Match <b>Day</b> & Co") << "a name from a file is shown as written";
    EXPECT_EQ(item<QLabel>("name")->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText("count"), "3 clips");
    EXPECT_EQ(labelText("offlineChip"), "1 offline") << "the member whose file is gone";
    EXPECT_EQ(labelText("rollupChip"), QString::fromUtf8("\u03a3") + "3 in 1 bin");
    EXPECT_EQ(labelText("briefChip"), "selects");
    EXPECT_EQ(tip("briefChip"), "Deliverable type from the project brief");
    EXPECT_EQ(buttonText("paletteChip"), QString::fromUtf8("No palette \u2014 attach"));
    EXPECT_TRUE(tip("paletteChip").endsWith(QString::fromUtf8("the global template \u201c") +
                                            QString::fromStdString(core::DefaultLogSelectorProfiles::sports().name) +
                                            QString::fromUtf8("\u201d. Tap to attach a project-local copy you can edit freely.")));
    EXPECT_EQ(buttonText("engineChip"), QString::fromUtf8("Surge \u00b7 remembered"));
    EXPECT_EQ(item("parentChip"), nullptr);
    EXPECT_EQ(item("queryChip"), nullptr);
    EXPECT_EQ(item("castChip"), nullptr);
    EXPECT_EQ(item("originButton"), nullptr) << "its home volume is loaded";
    quillon::test::saveScreenshot(*bar, "project-header-plain");

    // A recorded loss explains the members, so the offline chip gives way.
    model->assign(&LibraryState::projectPresenceByID,
                  std::map<std::string, core::ProjectPresenceSummary>{{"p1", {.present = 2, .missing = 1}}},
                  Property::projectPresenceByID);
    settle();
    EXPECT_EQ(labelText("missingChip"), "1 missing");
    EXPECT_EQ(item("offlineChip"), nullptr);
}

TEST_F(ProjectHeaderBarTest, BinShowsItsParentAndOpensIt) {
    activate("o1");
    EXPECT_EQ(item("icon")->property("symbol").toString(), "folder.fill");
    EXPECT_EQ(item("parentChip"), nullptr) << "the parent is not loaded";

    activate("b1");
    EXPECT_EQ(item("icon")->property("symbol").toString(), "folder.fill");
    EXPECT_EQ(buttonText("parentChip"), "in Match <b>Day</b> && Co");
    EXPECT_EQ(tip("parentChip"),
              QString::fromUtf8("This bin is nested under \u201cMatch <b>Day</b> & Co\u201d \u2014 click to open the parent project."));
    EXPECT_EQ(labelText("count"), "1 clip");
    item<QPushButton>("parentChip")->click();
    EXPECT_EQ(model->state().activeProjectID, "p1");
}

TEST_F(ProjectHeaderBarTest, SmartBinCountsItsEvaluationElseItsPinsAndEditsItsQuery) {
    activate("s1");
    EXPECT_EQ(item("icon")->property("symbol").toString(), "folder.fill.badge.gearshape");
    EXPECT_EQ(labelText("count"), "1 clip") << "not evaluated here: the pins count";
    EXPECT_EQ(labelText("pinnedChip"), "1 pinned");
    EXPECT_EQ(buttonText("queryChip"), "kind:video");
    EXPECT_TRUE(tip("queryChip").startsWith(QString::fromUtf8("This smart bin's saved query \u00b7 scoped to Card \u2014 click to edit.")));

    model->assign(&LibraryState::smartBinCounts, std::unordered_map<std::string, std::int64_t>{{"s1", 0}},
                  Property::smartBinCounts);
    settle();
    EXPECT_EQ(labelText("count"), "0 clips") << "an evaluation of 0 is not the pin count";

    item<QPushButton>("queryChip")->click();
    EXPECT_EQ(model->state().smartBinEditor, SmartBinEditor::edit("s1"));
}

TEST_F(ProjectHeaderBarTest, RecallAndPresenceChipsFollowThePhase) {
    activate("p1");
    model->assign(&LibraryState::projectPresenceByID,
                  std::map<std::string, core::ProjectPresenceSummary>{{"p1", {.volumeOffline = 2, .unknown = 3}}},
                  Property::projectPresenceByID);
    using Phase = ProjectRecallStatus::Phase;
    struct Case {
        std::optional<ProjectRecallStatus> recall;
        QString recallText; // empty: no recall chip
        bool noAnswer;
    } cases[] = {
        {ProjectRecallStatus{"p1", Phase::working, 3, 0}, "Finding 3 clips\u2026", false},
        {ProjectRecallStatus{"p1", Phase::working, 0, 0}, "Finding clips\u2026", false},
        {ProjectRecallStatus{"p1", Phase::settled, 3, 0}, "Couldn't find any of these 3 clips", true},
        {ProjectRecallStatus{"p1", Phase::settled, 3, 2}, "", true},
        {ProjectRecallStatus{"p1", Phase::abandoned, 3, 0}, "Stopped looking", false},
        {ProjectRecallStatus{"other", Phase::working, 3, 0}, "", true},
        {std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        model->assign(&LibraryState::projectRecall, c.recall, Property::projectRecall);
        settle();
        const QString shown = item("recallChip") ? (item<QLabel>("recallChip") ? labelText("recallChip") : labelText("recallText"))
                                                 : QString();
        EXPECT_EQ(shown, c.recallText) << c.recallText.toStdString();
        EXPECT_EQ(item("noAnswerChip") != nullptr, c.noAnswer) << c.recallText.toStdString();
        EXPECT_EQ(labelText("notConnectedChip"), "2 not connected");
        EXPECT_EQ(item("offlineChip"), nullptr);
        if (c.recall && c.recall->phase == Phase::working && c.recall->projectID == "p1") {
            EXPECT_NE(item("recallChip")->findChild<QWidget*>("spinner"), nullptr);
        }
        if (c.recallText == QString::fromUtf8("Finding 3 clips\u2026")) {
            quillon::test::saveScreenshot(*bar, "project-header-recall");
        }
    }
    EXPECT_EQ(labelText("noAnswerChip"), "3 didn't answer");
}

TEST_F(ProjectHeaderBarTest, CoSelectionButtonCountsTheGridAndGoesBackToTheActiveProject) {
    activate("p1");
    model->assign(&LibraryState::projectSelection, std::vector<std::string>{"p1", "b1", "d1"}, Property::projectSelection);
    settle();
    const auto shown = model->filter().filteredAssets().size();
    EXPECT_EQ(buttonText("coSelection"),
              QString::number(shown) + (shown == 1 ? " clip" : " clips") + QString::fromUtf8(" \u00b7 1 more bin"))
        << "a deleted project in the selection is skipped";
    EXPECT_TRUE(tip("coSelection").startsWith(QString::fromUtf8(
        "Showing the combined contents of \u201cMatch <b>Day</b> & Co\u201d and \u201cGoals\u201d \u2014 a clip in two of them appears once.")));
    item<QPushButton>("coSelection")->click();
    settle();
    EXPECT_EQ(model->state().projectSelection, std::vector<std::string>{"p1"});
    EXPECT_EQ(labelText("count"), "3 clips");
}

TEST_F(ProjectHeaderBarTest, OriginButtonOffersTheProjectsVolumeAndIsDisabledWhileItIsSilent) {
    activate("p1");
    model->mutableState().projectHomeByID["p1"] = core::ProjectHome::volume(volB);
    model->bump(&LibraryState::projectsRevision, Property::projectsRevision);
    settle();
    auto* origin = item<QPushButton>("originButton");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->text(), "Open its library (volB)");
    EXPECT_TRUE(origin->isEnabled());

    model->assign(&LibraryState::offlineProjectRootPaths, std::set<std::string>{core::pathKey(volB)},
                  Property::offlineProjectRootPaths);
    settle();
    origin = item<QPushButton>("originButton");
    ASSERT_NE(origin, nullptr) << "disabled, not hidden";
    EXPECT_FALSE(origin->isEnabled());
    EXPECT_EQ(tip("originButton"), QString::fromUtf8("This project lives on \u201cvolB\u201d, which isn't answering right now."));

    model->assign(&LibraryState::offlineProjectRootPaths, std::set<std::string>{}, Property::offlineProjectRootPaths);
    settle();
    item<QPushButton>("originButton")->click();
    ASSERT_TRUE(pumpUntil([&] { return model->state().roots.size() == 2 && model->state().loadState.kind == LoadState::Kind::loaded; }));
    EXPECT_EQ(model->state().roots.back(), volB);
    EXPECT_EQ(model->state().activeProjectID, "p1") << "the project stays open";
    settle();
    EXPECT_EQ(item("originButton"), nullptr);
}

TEST_F(ProjectHeaderBarTest, EngineChipForgetsTheRememberedEngine) {
    activate("p1");
    auto* engine = item<QToolButton>("engineChip");
    ASSERT_NE(engine, nullptr);
    engine->menu()->findChild<QAction*>("askAgain")->trigger();
    settle();
    EXPECT_FALSE(model->state().projects.at("p1").preferredEngineFamily);
    EXPECT_TRUE(model->state().projects.at("p1").fieldClocks->contains("preferred_engine_family"));
    EXPECT_EQ(item("engineChip"), nullptr);

    model->projects().mutateProject("p1", false, [](ClipProject& p) { p.preferredEngineFamily = "cloud9"; });
    settle();
    EXPECT_EQ(item("engineChip"), nullptr) << "an unknown family shows nothing";
}

TEST_F(ProjectHeaderBarTest, LeaveButtonReturnsToFolderBrowsing) {
    activate("p1");
    model->assign(&LibraryState::projectRecall, std::optional(ProjectRecallStatus{"p1"}), Property::projectRecall);
    settle();
    const auto token = model->state().projectRecallToken;
    item<QToolButton>("leaveButton")->click();
    settle();
    EXPECT_FALSE(model->state().activeProjectID);
    EXPECT_FALSE(model->state().projectRecall);
    EXPECT_EQ(model->state().projectRecallToken, token + 1);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(ProjectHeaderBarTest, PaletteAndCastChipsFollowTheProjectTree) {
    auto palette = core::DefaultLogSelectorProfiles::wedding();
    model->projects().mutateProject("p1", true, [&](ClipProject& p) {
        p.palette = palette;
        core::ProjectSubject live;
        live.id = "ana";
        live.name = "Ana";
        core::ProjectSubject removed = live;
        removed.id = "old";
        removed.deleted = true;
        p.subjects = std::vector{live, removed};
    });
    activate("p1");
    EXPECT_EQ(buttonText("paletteChip"), title(palette.name));
    EXPECT_TRUE(tip("paletteChip").startsWith(QString::fromUtf8("This project's own logging palette \u2014 \u201c") +
                                              QString::fromStdString(palette.name)));
    EXPECT_EQ(buttonText("castChip"), "1");
    EXPECT_TRUE(tip("castChip").startsWith(QString::fromUtf8("1 subject in this project's cast \u2014")));

    activate("b1");
    EXPECT_EQ(buttonText("paletteChip"), title(palette.name) + QString::fromUtf8(" \u00b7 inherited"));
    EXPECT_TRUE(tip("paletteChip").startsWith(QString::fromUtf8("Inherited from \u201cMatch <b>Day</b> & Co\u201d")));
    EXPECT_EQ(buttonText("castChip"), "1") << "the bin uses its top project's cast";

    QString asked;
    QObject::connect(bar, &ProjectHeaderBar::paletteChoiceRequested, [&](const QString& id) { asked = id; });
    item<QPushButton>("paletteChip")->click();
    EXPECT_EQ(asked, "b1");
}

TEST_F(ProjectHeaderBarTest, DigestChipReadsTheDigestAndDigestsAgain) {
    core::ProjectAIDigest digest{.overview = "A day of <i>games</i>.", .generatedAt = core::unixTime(1'700'000'000)};
    model->projects().mutateProject("p1", false, [&](ClipProject& p) { p.brief->aiDigest = digest; });
    activate("p1");
    auto* chip = item<ProjectDigestChip>("digestChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "Brief") << "no index records newer reasoning";

    chip->click();
    ASSERT_NE(chip->popover(), nullptr);
    EXPECT_EQ(chip->popover()->findChild<QPlainTextEdit*>("digestText")->toPlainText(), "A day of <i>games</i>.");
    EXPECT_TRUE(chip->popover()->findChild<QLabel*>("generatedBy")->text().startsWith("Generated by unknown model on "));
    auto* again = chip->popover()->findChild<QPushButton*>("digestAgain");
    EXPECT_TRUE(again->isEnabled());
    quillon::test::saveScreenshot(*chip->popover(), "project-digest-popover");

    // Another project's digest running disables "Digest Again" and leaves the chip in place.
    model->assign(&LibraryState::projectDigestRunningID, std::optional<std::string>("b1"), Property::projectDigestRunningID);
    settle();
    EXPECT_EQ(item<ProjectDigestChip>("digestChip"), chip);
    EXPECT_FALSE(again->isEnabled());
    model->assign(&LibraryState::projectDigestRunningID, std::optional<std::string>(), Property::projectDigestRunningID);
    settle();
    EXPECT_TRUE(again->isEnabled());

    std::atomic<bool> release{false};
    model->projects().setDigestRunner([&](const ClipProject& project) -> std::optional<core::ProjectAIDigest> {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return core::ProjectAIDigest{.overview = "New take on " + project.name, .model = "m", .generatedAt = core::unixTime(1'800'000'000)};
    });
    again->click();
    EXPECT_EQ(model->state().projectDigestRunningID, "p1");
    settle();
    EXPECT_EQ(item("digestChip"), nullptr);
    EXPECT_NE(item("digestRunning"), nullptr);
    EXPECT_EQ(tip("digestRunning"), QString::fromUtf8("The project digest is running \u2014 one text-only model call over the clips' stored AI summaries."));
    release = true;
    ASSERT_TRUE(pumpUntil([&] { return !model->state().projectDigestRunningID; }));
    settle();
    EXPECT_EQ(item("digestRunning"), nullptr);
    ASSERT_NE(item<ProjectDigestChip>("digestChip"), nullptr);
    EXPECT_EQ(item<ProjectDigestChip>("digestChip")->digest().model, "m");
    EXPECT_EQ(model->state().projects.at("p1").brief->aiDigest->overview, "New take on Match <b>Day</b> & Co");
}

} // namespace
} // namespace quillon::app
