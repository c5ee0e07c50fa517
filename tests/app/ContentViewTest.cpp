#include "LibraryViewModelFixture.h"
#include "MainWindowOnScreen.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelNotices.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/MainWindowBanners.h"
#include "app/views/main/MainWindowNotices.h"
#include "app/views/main/NoticeCard.h"
#include "core/common/Uuid.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/projects/ProjectStore.h"

#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

namespace quillon::app::test {
namespace {

using core::AppMode;
using Property = LibraryViewModel::Property;

// The main window with its content over a model that journals into the test's own diagnostics folder.
class ContentViewTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        rebuildModel();
    }
    void TearDown() override {
        window.reset();
        LibraryViewModelFixture::TearDown();
    }
    // A model built now (after the test set its launch settings), then the window over it.
    void rebuildModel() {
        window.reset();
        model.reset();
        LibraryViewModel::Services services{*defaults, locator.get()};
        services.diagnostics = &diagnostics;
        model = std::make_unique<LibraryViewModel>(services);
        content = showMainWindow(window, *model);
        ASSERT_TRUE(content);
    }
    // The mode-change events journaled so far (the journal is written off the main thread).
    std::vector<std::string> tabEvents() {
        std::vector<std::string> events;
        for (const auto& line : core::RollingJournal::readLines(diagnostics.breadcrumbsURL()))
            if (auto parsed = core::BreadcrumbLine::parse(line); parsed && parsed->event.starts_with("tab "))
                events.push_back(parsed->event);
        return events;
    }
    QWidget* currentPage() const { return content->findChild<QStackedWidget*>("modeStack")->currentWidget(); }
    void request(AppMode mode) { model->assign(&LibraryState::requestedTab, std::optional(mode), Property::requestedTab); }
    static QString labelText(const QWidget* card, const char* name) { return card->findChild<QLabel*>(name)->text(); }

    Diagnostics diagnostics{Diagnostics::Setup{dir / "diag", dir / "crash", defaults.get(), "test"}};
    std::unique_ptr<MainWindow> window;
    ContentView* content = nullptr;
};

TEST_F(ContentViewTest, ModesFollowTheRequestedTabTheSwitcherAndTheIngestShortcut) {
    open({card});
    EXPECT_EQ(content->mode(), AppMode::browser) << "a new window opens in the browser";
    EXPECT_EQ(currentPage()->objectName(), "browserSplit");

    request(AppMode::reel);
    EXPECT_EQ(content->mode(), AppMode::reel);
    EXPECT_FALSE(model->state().requestedTab) << "the window takes the request and clears it";
    EXPECT_EQ(currentPage()->objectName(), "reelSplit");
    EXPECT_NE(currentPage()->findChild<QWidget*>("reelBody"), nullptr);
    currentPage()->setProperty("visited", true);

    // A request for the mode on show only clears the request.
    request(AppMode::reel);
    EXPECT_FALSE(model->state().requestedTab);

    QTest::mouseClick(content->findChild<QToolButton*>("mode_browser"), Qt::LeftButton);
    EXPECT_EQ(content->mode(), AppMode::browser);
    EXPECT_EQ(currentPage()->objectName(), "browserSplit");

    request(AppMode::reel);
    EXPECT_FALSE(currentPage()->property("visited").isValid()) << "another mode's page starts over";
    EXPECT_FALSE(content->findChild<QToolButton*>("mode_rename")->isChecked());
    EXPECT_TRUE(content->findChild<QToolButton*>("mode_reel")->isChecked());

    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(content->mode(), AppMode::ingest);
    EXPECT_EQ(content->findChild<QToolButton*>("mode_rename")->text(), "Log && Rename");
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(content->mode(), AppMode::ingest);

    const std::vector<std::string> expected{"tab browser \u2192 reel", "tab reel \u2192 browser",
                                            "tab browser \u2192 reel", "tab reel \u2192 ingest"};
    ASSERT_TRUE(pumpUntil([&] { return tabEvents().size() >= expected.size(); }, 5));
    QTest::qWait(200);
    EXPECT_EQ(tabEvents(), expected) << "no event for a request of the shown mode or a repeated shortcut";
}

TEST_F(ContentViewTest, OpeningTheFilterPanelRebuildsTheColumnsOnlyWhenTheContentColumnIsTooNarrow) {
    window->resize(1000, 700);
    ASSERT_TRUE(pumpUntil([&] { return content->browserContentWidth() && *content->browserContentWidth() < 620; }));
    auto* filterToggle = content->findChild<QToolButton*>("filterToggleToolbarSlot");
    QTest::mouseClick(filterToggle, Qt::LeftButton);
    EXPECT_TRUE(content->showFilters());
    EXPECT_TRUE(content->findChild<QWidget*>("filterPanelSlot")->isVisible());
    EXPECT_EQ(content->browserSplitResetToken(), 1);
    ASSERT_TRUE(pumpUntil([&] { return *content->browserContentWidth() >= 620; })) << *content->browserContentWidth();

    // Closing changes nothing; reopening at a wide enough column does not rebuild.
    QTest::mouseClick(filterToggle, Qt::LeftButton);
    EXPECT_FALSE(content->findChild<QWidget*>("filterPanelSlot")->isVisible());
    QTest::mouseClick(filterToggle, Qt::LeftButton);
    EXPECT_EQ(content->browserSplitResetToken(), 1);

    // Never measured: no rebuild.
    ContentView unshown(*model);
    EXPECT_FALSE(unshown.browserContentWidth());
    unshown.setShowFilters(true);
    EXPECT_EQ(unshown.browserSplitResetToken(), 0);
}

TEST_F(ContentViewTest, TheRecoveryBannerShowsInSafeModeUntilDismissed) {
    defaults->setBool("Quillon.launchSentinel", true); // the previous run never ended cleanly
    rebuildModel();
    ASSERT_TRUE(model->state().safeMode);
    NoticeCard* banner = content->banners().recoveryBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(labelText(banner, "bannerTitle"), "Quillon quit unexpectedly last time");
    EXPECT_EQ(banner->dismissButton()->toolTip(), "Dismiss");
    EXPECT_EQ(banner->y(), content->findChild<QStackedWidget*>("modeStack")->y() + 12);
    quillon::test::saveScreenshot(*window, "main-window-recovery-banner");

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(model->state().showRecoveryBanner);
    EXPECT_TRUE(model->state().safeMode) << "safe mode lasts the whole run";
}

TEST_F(ContentViewTest, TheDegradedVolumeBannerNamesTheFirstDegradedVolumeAndDismissesByRootPath) {
    NoticeCard* banner = content->banners().volumeDegradedBanner();
    EXPECT_FALSE(banner->isVisible());
    for (const char* root : {"/media/Beta", "/media/Card A"})
        for (int i = 0; i < 3; ++i) model->notices().recordPlaybackOutcome(core::PlaybackDecision::Outcome::failed, root);
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(labelText(banner, "bannerTitle"), QString::fromUtf8("Volume \u201cBeta\u201d is not returning data"));
    EXPECT_EQ(banner->dismissButton()->toolTip(), "Dismiss (resets this volume's health tracking)");

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(content->banners().shownVolumeRoot(), "/media/Card A") << "the root path, not the display name";
    EXPECT_EQ(labelText(banner, "bannerTitle"), QString::fromUtf8("Volume \u201cCard A\u201d is not returning data"));
    EXPECT_TRUE(model->volumeHealth().failureTimes().at("/media/Card A").size() == 3);
    EXPECT_FALSE(model->volumeHealth().failureTimes().contains("/media/Beta")) << "dismissal forgets the failures";

    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());

    struct Case {
        const char* root;
        const char* name;
    };
    for (const Case& c : {Case{"/", "Startup disk"}, Case{"/media/Card A", "Card A"}, Case{"/mnt/x/", "x"}})
        EXPECT_EQ(MainWindowBanners::volumeDisplayName(c.root), c.name) << c.root;
}

TEST_F(ContentViewTest, BothBannersShareThePlaceAndTheDegradedOneLiesOnTop) {
    model->assign(&LibraryState::showRecoveryBanner, true, Property::showRecoveryBanner);
    for (int i = 0; i < 3; ++i) model->notices().recordPlaybackOutcome(core::PlaybackDecision::Outcome::failed, "/");
    NoticeCard* recovery = content->banners().recoveryBanner();
    NoticeCard* degraded = content->banners().volumeDegradedBanner();
    ASSERT_TRUE(recovery->isVisible() && degraded->isVisible());
    EXPECT_EQ(labelText(degraded, "bannerTitle"), QString::fromUtf8("Volume \u201cStartup disk\u201d is not returning data"));
    EXPECT_EQ(recovery->y(), degraded->y());
    EXPECT_EQ(recovery->geometry().center().x(), degraded->geometry().center().x());
    const QPoint overlap = degraded->geometry().center();
    EXPECT_EQ(content->childAt(overlap)->window(), window.get());
    QWidget* top = content->childAt(overlap);
    EXPECT_TRUE(top == degraded || degraded->isAncestorOf(top)) << "the later overlay draws on top";
}

TEST_F(ContentViewTest, NoticesClearThemselvesKeyedByTheirIdentity) {
    content->notices().setDurations({600, 400, 600, 500});
    NoticeCard* subject = content->notices().subjectLinkNoticeView();
    auto setSubject = [&](std::optional<std::string> text) {
        model->assign(&LibraryState::subjectLinkNotice, std::move(text), Property::subjectLinkNotice);
    };

    // The same text set again does not restart the timer.
    QElapsedTimer clock;
    clock.start();
    setSubject(std::string("\u201cAna\u201d linked as a subject"));
    ASSERT_TRUE(subject->isVisible());
    EXPECT_EQ(subject->message(), QString::fromUtf8("\u201cAna\u201d linked as a subject"));
    pumpUntil([&] { return clock.elapsed() >= 250; });
    setSubject(std::string("\u201cAna\u201d linked as a subject"));
    ASSERT_TRUE(pumpUntil([&] { return !subject->isVisible(); }, 5));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 400 + 250) << "counted from the first showing";
    EXPECT_FALSE(model->state().subjectLinkNotice);

    // A different text restarts it.
    NoticeCard* drop = content->notices().dropNoticeView();
    clock.restart();
    model->assign(&LibraryState::dropNotice, std::optional<std::string>("Move failed: a"), Property::dropNotice);
    pumpUntil([&] { return clock.elapsed() >= 300; });
    model->assign(&LibraryState::dropNotice, std::optional<std::string>("Move failed: b"), Property::dropNotice);
    const auto replacedAt = clock.elapsed();
    ASSERT_TRUE(pumpUntil([&] { return !drop->isVisible(); }, 5));
    EXPECT_GE(clock.elapsed(), replacedAt + 600) << "the replacement keeps its full time";

    // Dismissed, then a new one within the old time: the new one keeps its full time.
    content->setLearnedToast(QStringLiteral("Learned"));
    NoticeCard* learned = content->notices().learnedToastView();
    QTest::mouseClick(learned->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(content->learnedToast());
    EXPECT_FALSE(learned->isVisible());
    clock.restart();
    content->setLearnedToast(QStringLiteral("Learned"));
    ASSERT_TRUE(pumpUntil([&] { return !learned->isVisible(); }, 5));
    EXPECT_GE(clock.elapsed(), 600);
}

TEST_F(ContentViewTest, ThePaletteSwitchNoticeRestartsForEveryNoticeAndLeadsBackToTheProjectPalette) {
    content->notices().setDurations({6000, 5000, 8000, 500});
    core::LogSelectorProfile palette;
    palette.id = "project-pal";
    palette.name = "Project <b>Palette</b>";
    auto& state = model->mutableState();
    state.projects["p1"] = core::ClipProject(core::ClipProject::Init{.id = "p1", .name = "Derby", .palette = palette});
    state.activeProjectID = "p1";
    auto notice = [&] { return PaletteSwitchNotice{core::Uuid::random(), "Derby", palette.name, palette.id}; };

    NoticeCard* card = content->notices().paletteSwitchNoticeView();
    QElapsedTimer clock;
    clock.start();
    model->assign(&LibraryState::paletteSwitchNotice, std::optional(notice()), Property::paletteSwitchNotice);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(labelText(card, "paletteSwitchTitle"), QString::fromUtf8("Still logging with \u201cDerby\u201d's palette"));
    EXPECT_EQ(labelText(card, "paletteSwitchExplanation"),
              QString::fromUtf8("\u201cDerby\u201d uses its own palette \u201cProject <b>Palette</b>\u201d, so the profile "
                                "you just picked won't drive logging here."));
    EXPECT_EQ(card->findChild<QLabel*>("paletteSwitchExplanation")->textFormat(), Qt::PlainText);
    const QRect area = content->findChild<QStackedWidget*>("modeStack")->geometry();
    EXPECT_EQ(card->geometry().right(), area.right() - 12) << "top trailing corner";

    pumpUntil([&] { return clock.elapsed() >= 300; });
    model->assign(&LibraryState::paletteSwitchNotice, std::optional(notice()), Property::paletteSwitchNotice);
    const auto renewedAt = clock.elapsed();
    ASSERT_TRUE(pumpUntil([&] { return !card->isVisible(); }, 5));
    EXPECT_GE(clock.elapsed(), renewedAt + 500) << "a fresh id restarts the time";

    model->assign(&LibraryState::activeLogProfileID, std::string("sports"), Property::activeLogProfileID);
    model->assign(&LibraryState::paletteSwitchNotice, std::optional(notice()), Property::paletteSwitchNotice);
    QTest::mouseClick(card->findChild<QToolButton*>("backToProjectPalette"), Qt::LeftButton);
    EXPECT_EQ(model->state().activeLogProfileID, "project-pal");
    EXPECT_FALSE(model->state().paletteSwitchNotice);
    EXPECT_FALSE(card->isVisible());
}

TEST(NoticeCardText, LongMessagesAreCutAfterTheirLineLimit) {
    const QFont font;
    const QString longText = QString("Moving the dropped clips failed because the destination volume is read only. ").repeated(6);
    struct Case {
        int lines;
        int width;
    };
    for (const Case c : {Case{2, 420}, Case{3, 460}}) {
        const QString cut = NoticeCard::elidedToLines(longText, font, c.width, c.lines);
        const QStringList lines = cut.split('\n');
        EXPECT_EQ(lines.size(), c.lines) << cut.toStdString();
        EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        for (const QString& line : lines) EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), c.width);
    }
    EXPECT_EQ(NoticeCard::elidedToLines("Short", font, 420, 2), "Short");
}

TEST_F(ContentViewTest, TheQuitHooksReportRunningWorkAndFlushPendingProjectWrites) {
    QuillonAppDelegate delegate(*defaults);
    content->installQuitHooks(delegate);
    ASSERT_TRUE(delegate.activitySnapshotProvider && delegate.terminationFlush);
    EXPECT_EQ(delegate.activitySnapshotProvider().backgroundTaskCount, 0);
    core::ActivityCenter::Activity scan;
    scan.id = core::Uuid::random();
    scan.kind = core::ActivityCenter::Activity::Kind::scan;
    model->activity().start(scan);
    EXPECT_EQ(delegate.activitySnapshotProvider().backgroundTaskCount, 1);
    EXPECT_EQ(delegate.activitySnapshotProvider().aiJobCount, 0);
    EXPECT_FALSE(delegate.activitySnapshotProvider().offloadActive);

    auto& state = model->mutableState();
    state.projects["p1"] = core::ClipProject(core::ClipProject::Init{.id = "p1", .name = "flushed at quit"});
    state.projectHomeByID["p1"] = core::ProjectHome::volume(volA);
    model->projectSync().scheduleProjectWrite("p1");
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> done = false;
    std::thread flush([&] {
        delegate.terminationFlush(std::stop_token());
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10));
    flush.join();
    EXPECT_LT(clock.elapsed(), 450) << "written by the flush, not the debounced write";
    ASSERT_TRUE(core::ProjectStore(volA).read("p1").has_value());
    EXPECT_EQ(core::ProjectStore(volA).read("p1")->name, "flushed at quit");
    EXPECT_FALSE(model->projectSync().hasPendingProjectWrites());
}

// FFmpeg reads the professional camera formats, so they count as installed: the check only clears its
// request and forgets an earlier refusal.
TEST_F(ContentViewTest, TheProVideoCheckClearsItsRequestAndAnEarlierRefusal) {
    defaults->setBool("Quillon.proVideoFormatsDeclined", true);
    model->assign(&LibraryState::onboardingWantsProVideoCheck, true, Property::onboardingWantsProVideoCheck);
    EXPECT_FALSE(model->state().onboardingWantsProVideoCheck);
    EXPECT_EQ(defaults->boolean("Quillon.proVideoFormatsDeclined"), false);
}

TEST_F(ContentViewTest, ScreenshotOfTheMainWindowWithBannersAndNotices) {
    open({card});
    model->assign(&LibraryState::showRecoveryBanner, true, Property::showRecoveryBanner);
    model->assign(&LibraryState::dropNotice, std::optional<std::string>("Copy failed: \u201cA002.mov\u201d — the card is read-only"),
                  Property::dropNotice);
    model->assign(&LibraryState::paletteSwitchNotice,
                  std::optional(PaletteSwitchNotice{core::Uuid::random(), "Derby", "Match Day", "match-day"}),
                  Property::paletteSwitchNotice);
    EXPECT_FALSE(quillon::test::saveScreenshot(*window, "main-window").isEmpty());
}

} // namespace
} // namespace quillon::app::test
