#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelReelData.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/shell/MainWindow.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "app/views/main/ContentView.h"
#include "app/views/reel/ReelBody.h"
#include "app/views/reel/ReelLayoutHeader.h"
#include "app/views/reel/ReelModeView.h"
#include "app/views/reel/ReelStringOutView.h"
#include "app/views/reel/ReelStripDelegate.h"
#include "app/views/reel/ReelStripsView.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <chrono>

namespace quillon::app::test {
namespace {

using core::AppMode;
using Property = LibraryViewModel::Property;
using namespace std::chrono_literals;

class ReelModeTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
    }
    void TearDown() override {
        window.reset();
        LibraryViewModelFixture::TearDown();
    }
    // Durations and recording dates as the metadata pass would have read them: A010 was recorded first.
    void knowMetadata() {
        auto videos = model->state().videoMetadataByAsset;
        const auto base = std::chrono::system_clock::time_point(1'700'000'000s);
        videos[id(card / "A002.mov")].durationMs = 1000;
        videos[id(card / "A002.mov")].recordedDate = base + 60s;
        videos[id(card / "A010.mp4")].durationMs = 1000;
        videos[id(card / "A010.mp4")].recordedDate = base;
        model->assign(&LibraryState::videoMetadataByAsset, std::move(videos), Property::videoMetadataByAsset);
    }
    void showKind(std::optional<core::MediaKind> kind) {
        model->mutableState().kindFilter = kind;
        model->filter().invalidateFilter("test");
    }
    void addSegment(const fs::path& clip, std::int64_t in, std::int64_t out) {
        sidecar::Segment segment;
        segment.id = "seg-" + std::to_string(in);
        segment.tInMs = in;
        segment.tOutMs = out;
        ASSERT_TRUE(index::DatabaseSegments(*model->state().database).addSegment(segment, id(clip)));
        model->bump(&LibraryState::segmentsRevision, Property::segmentsRevision);
    }
    bool fresh() { return model->state().reelDataBuiltForVersion == model->reelData().currentKey(); }
    std::vector<std::string> reelNames() const {
        std::vector<std::string> names;
        for (const auto& entry : model->state().reelMap.entries())
            names.push_back(fs::path(entry.assetID.rawValue()).filename().string());
        return names;
    }
    void showWindow(int width = 1400, int height = 800) {
        window = std::make_unique<MainWindow>();
        content = new ContentView(*model, window.get());
        window->setCentralWidget(content);
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        content->setMode(AppMode::reel);
        ASSERT_TRUE(pumpUntil([&] { return fresh() && content->reelContentWidth(); }));
    }
    ReelBody& body() const { return content->reelModeView()->body(); }
    template <class W> W* in(const char* name) const { return content->reelModeView()->findChild<W*>(name); }

    std::unique_ptr<MainWindow> window;
    ContentView* content = nullptr;
};

TEST_F(ReelModeTest, ReelDataAreBuiltInCaptureOrderOncePerKeyAndOnlyForTheCurrentKey) {
    knowMetadata();
    int rebuilds = 0;
    QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property p) {
        if (p == Property::reelDataRebuilding && model->state().reelDataRebuilding) ++rebuilds;
    });
    int done = 0;
    model->reelData().ensureReelDataFresh([&] { ++done; });
    model->reelData().ensureReelDataFresh([&] { ++done; }); // joins the rebuild in flight
    ASSERT_TRUE(pumpUntil([&] { return done == 2; }));
    EXPECT_EQ(rebuilds, 1);
    // Recorded clips first by date, then file names in natural order.
    EXPECT_EQ(reelNames(), (std::vector<std::string>{"A010.mp4", "A002.mov", "still.jpg", "tone.wav"}));
    EXPECT_EQ(model->state().reelMap.startOffset(id(card / "A002.mov")), 1000);
    EXPECT_EQ(model->state().reelMap.duration(id(card / "still.jpg")), 1) << "an unknown duration takes 1 ms";

    model->reelData().ensureReelDataFresh([&] { ++done; });
    EXPECT_EQ(done, 3) << "data built for the current key answer at once";
    EXPECT_EQ(rebuilds, 1);

    // The filter changes again while a rebuild runs: that rebuild publishes nothing; the next call
    // builds for the newest filter after it.
    int mapChanges = 0;
    QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property p) { mapChanges += p == Property::reelMap; });
    showKind(core::MediaKind::video);
    model->reelData().ensureReelDataFresh([&] { ++done; });
    showKind(core::MediaKind::audio);
    model->reelData().ensureReelDataFresh([&] { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done == 5; }));
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(mapChanges, 1) << "the stale rebuild published a map";
    EXPECT_EQ(reelNames(), std::vector<std::string>{"tone.wav"});
    EXPECT_TRUE(fresh());

    addSegment(card / "Sub" / "tone.wav", 200, 400);
    EXPECT_FALSE(fresh()) << "a segment change makes the reel data stale";
    model->reelData().ensureReelDataFresh([&] { ++done; });
    ASSERT_TRUE(pumpUntil([&] { return done == 6; }));
    const auto& segments = model->state().reelRailData.segmentsByAsset;
    ASSERT_TRUE(segments.contains(id(card / "Sub" / "tone.wav")));
    EXPECT_EQ(segments.at(id(card / "Sub" / "tone.wav")).front().tInMs, 200);
}

TEST_F(ReelModeTest, SwitchingTheLayoutStoresTheRawValueAndRebuildsTheSplitView) {
    defaults->setString("Quillon.reelLayout", "carousel");
    showWindow();
    EXPECT_EQ(content->reelSplitResetToken(), 1) << "coming on screen builds the split view once";
    ASSERT_NE(body().strips(), nullptr) << "an unknown stored layout reads as strips";
    EXPECT_FALSE(content->reelModeView()->reelAutoAdvanceActive());
    ReelModeView* before = content->reelModeView();

    QTest::mouseClick(in<QToolButton>("stringOut"), Qt::LeftButton);
    EXPECT_EQ(defaults->string("Quillon.reelLayout"), "stringOut");
    ASSERT_TRUE(pumpUntil([&] { return content->reelModeView() != before; }));
    EXPECT_EQ(content->reelSplitResetToken(), 2);
    EXPECT_EQ(body().strips(), nullptr);
    ASSERT_NE(body().stringOut(), nullptr);
    EXPECT_TRUE(content->reelModeView()->reelAutoAdvanceActive());
    EXPECT_TRUE(in<QWidget>("reelDetailSlot")->property("reelAutoAdvanceActive").toBool());
    EXPECT_TRUE(in<QToolButton>("segments")->isHidden());
    auto* exportButton = in<QPushButton>("exportReel");
    EXPECT_TRUE(exportButton->isVisible());
    EXPECT_FALSE(model->state().reelMap.isEmpty());
    EXPECT_FALSE(exportButton->isEnabled()) << "no writer for the export exists yet";
    EXPECT_FALSE(exportButton->toolTip().isEmpty());
    // The string-out lays the clips end to end in reel order.
    ReelStringOutView& strip = *body().stringOut();
    ASSERT_TRUE(pumpUntil([&] { return strip.slotRect(id(card / "A002.mov")).has_value(); }));
    const auto& entries = model->state().reelMap.entries();
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_NEAR(strip.slotRect(entries[i - 1].assetID)->right(), strip.slotRect(entries[i].assetID)->left(), 0.01);

    before = content->reelModeView();
    QTest::mouseClick(in<QToolButton>("strips"), Qt::LeftButton);
    EXPECT_EQ(defaults->string("Quillon.reelLayout"), "strips");
    ASSERT_TRUE(pumpUntil([&] { return content->reelModeView() != before; }));
    EXPECT_EQ(content->reelSplitResetToken(), 3);
    EXPECT_NE(body().strips(), nullptr);

    // Leaving and coming back builds it again.
    content->setMode(AppMode::browser);
    EXPECT_EQ(content->reelModeView(), nullptr);
    content->setMode(AppMode::reel);
    EXPECT_EQ(content->reelSplitResetToken(), 4);
}

TEST_F(ReelModeTest, ShowingTheFiltersRebuildsOnlyAColumnTooNarrowForThem) {
    showWindow(1100, 700);
    ASSERT_LT(*content->reelContentWidth() + 0.5, 620);
    ReelModeView* before = content->reelModeView();
    content->setShowFilters(true);
    EXPECT_EQ(content->reelSplitResetToken(), 2);
    EXPECT_NE(content->reelModeView(), before);
    ASSERT_TRUE(pumpUntil([&] { return *content->reelContentWidth() >= 620; })) << *content->reelContentWidth();
    EXPECT_TRUE(in<QWidget>("reelFilterPanelSlot")->isVisible());

    before = content->reelModeView();
    content->setShowFilters(false);
    content->setShowFilters(true);
    EXPECT_EQ(content->reelSplitResetToken(), 2) << "hiding, and showing at a wide enough column, rebuild nothing";
    EXPECT_EQ(content->reelModeView(), before);
}

TEST_F(ReelModeTest, StripsShowOneRowPerClipAndTheSegmentsToggleRemakesTheRows) {
    knowMetadata();
    addSegment(card / "A002.mov", 200, 500);
    showWindow();
    ReelStripsView& strips = *body().strips();
    ASSERT_EQ(strips.rows().rowCount(), 4);
    EXPECT_EQ(in<QLabel>("clipCount")->text(), "4 clips");
    const int a002 = *strips.rows().rowOf(id(card / "A002.mov"));
    const int continuousHeight = strips.visualRect(strips.rows().index(a002)).height();
    EXPECT_EQ(continuousHeight, strips.visualRect(strips.rows().index((a002 + 1) % 4)).height());

    QTest::mouseClick(in<QToolButton>("segments"), Qt::LeftButton);
    EXPECT_EQ(defaults->string("Quillon.reelStripStyle"), "segments");
    EXPECT_EQ(strips.stripDelegate().stripStyle(), core::ReelStripStyle::segments);
    // A002 is broken at its segment into three stacked pieces; clips without segments keep one strip.
    const auto pieces = strips.stripDelegate().pieces(a002);
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->size(), 3u);
    EXPECT_GT(strips.visualRect(strips.rows().index(a002)).height(), 2 * continuousHeight);
    EXPECT_EQ(strips.visualRect(strips.rows().index((a002 + 1) % 4)).height(), continuousHeight);

    QTest::mouseClick(in<QToolButton>("segments"), Qt::LeftButton);
    EXPECT_EQ(defaults->string("Quillon.reelStripStyle"), "continuous");
    EXPECT_EQ(strips.visualRect(strips.rows().index(a002)).height(), continuousHeight);

    // The rows follow the filter.
    showKind(core::MediaKind::video);
    EXPECT_EQ(strips.rows().rowCount(), 2);
}

TEST_F(ReelModeTest, LoadingAndEmptyStatesReplaceTheClipsInBothLayouts) {
    for (const char* layout : {"strips", "stringOut"}) {
        defaults->setString("Quillon.reelLayout", layout);
        showKind(std::nullopt);
        showWindow();
        EXPECT_EQ(body().page(), ReelBody::Page::clips) << layout;
        model->assign(&LibraryState::loadState, LoadState::loading(), Property::loadState);
        EXPECT_EQ(body().page(), ReelBody::Page::loading) << layout << ": the indicator shows even with clips listed";
        EXPECT_EQ(in<QWidget>("loadingState")->findChild<QLabel*>("stateTitle")->text(), "Scanning Card\u2026") << layout;
        model->assign(&LibraryState::loadState, LoadState::loaded(4), Property::loadState);
        showKind(core::MediaKind::rawImage);
        EXPECT_EQ(body().page(), ReelBody::Page::empty) << layout;
        EXPECT_EQ(in<QWidget>("emptyState")->findChild<QLabel*>("stateTitle")->text(), "No matching assets") << layout;
        EXPECT_EQ(in<QLabel>("clipCount")->text(), "0 clips") << layout;
        window.reset();
    }
}

TEST_F(ReelModeTest, ARevealScrollsTheSelectedRowToTheCentre) {
    model->assign(&LibraryState::reelScale, 200.0, Property::reelScale);
    showWindow(1400, 520);
    ReelStripsView& strips = *body().strips();
    QScrollBar* bar = strips.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the rows must not fit";
    EXPECT_EQ(bar->value(), 0);

    const int row = 2;
    model->selection().select(strips.rows().asset(row).id(), SelectionWriteReason::click);
    EXPECT_EQ(bar->value(), 0) << "selecting alone does not scroll";
    model->selection().revealSelection();
    ASSERT_TRUE(pumpUntil([&] { return bar->value() > 0; }));
    QTest::qWait(250); // the scroll is animated
    const QRect rect = strips.visualRect(strips.rows().index(row));
    const int centre = strips.viewport()->height() / 2;
    EXPECT_TRUE(std::abs(rect.center().y() - centre) <= 2 || bar->value() == bar->maximum())
        << rect.center().y() << " vs " << centre;
    EXPECT_TRUE(strips.viewport()->rect().intersects(rect));
}

TEST_F(ReelModeTest, ScreenshotOfReelModeWithClips) {
    knowMetadata();
    addSegment(card / "A002.mov", 200, 500);
    defaults->setString("Quillon.reelStripStyle", "segments");
    showWindow(1400, 800);
    ReelStripsView& strips = *body().strips();
    const auto epoch = model->state().derivativeCacheEpoch;
    ASSERT_TRUE(pumpUntil([&] { return strips.thumbnailCache().find(id(card / "A010.mp4"), epoch) != nullptr; }, 20));
    model->selection().select(id(card / "A010.mp4"), SelectionWriteReason::click);
    QTest::qWait(50);
    EXPECT_FALSE(quillon::test::saveScreenshot(*window, "reel-mode-strips").isEmpty());
}

} // namespace
} // namespace quillon::app::test
