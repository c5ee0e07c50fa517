#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/views/reel/ReelLayoutHeader.h"
#include "app/views/reel/ReelSplitPolicy.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillon::app {
namespace {

using namespace test;
using core::ReelLayout;
using core::ReelStripStyle;
using Property = LibraryViewModel::Property;

class ReelLayoutHeaderTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
    }
    void showKind(std::optional<core::MediaKind> kind) {
        model->mutableState().kindFilter = kind;
        model->filter().invalidateFilter("test");
        model->bump(&LibraryState::filterVersion, Property::filterVersion);
    }
    template <class W = QWidget> static W* item(QWidget& header, const char* name) { return header.findChild<W*>(name); }
};

TEST_F(ReelLayoutHeaderTest, StoredLayoutIsReadLenientlyAndDecidesTheControls) {
    struct Case {
        std::optional<std::string> stored;
        ReelLayout layout;
    } cases[] = {{std::nullopt, ReelLayout::strips},
                 {"stringOut", ReelLayout::stringOut},
                 {"strips", ReelLayout::strips},
                 {"StringOut", ReelLayout::strips},
                 {"carousel", ReelLayout::strips}};
    for (const auto& c : cases) {
        if (c.stored) defaults->setString("Quillon.reelLayout", *c.stored);
        ReelLayoutHeader header(*model, *defaults);
        const bool stringOut = c.layout == ReelLayout::stringOut;
        const std::string what = c.stored.value_or("<none>");
        EXPECT_EQ(header.reelLayout(), c.layout) << what;
        EXPECT_EQ(!item(header, "exportReel")->isHidden(), stringOut) << what;
        EXPECT_EQ(!item(header, "segments")->isHidden(), !stringOut) << what;
        EXPECT_EQ(item<QToolButton>(header, "stringOut")->isChecked(), stringOut) << what;
        EXPECT_EQ(item<QToolButton>(header, "strips")->isChecked(), !stringOut) << what;
    }
}

TEST_F(ReelLayoutHeaderTest, CountFollowsTheFilteredClips) {
    ReelLayoutHeader header(*model, *defaults);
    header.resize(900, 36);
    header.show();
    EXPECT_EQ(item<QLabel>(header, "clipCount")->text(), "4 clips");
    quillon::test::saveScreenshot(header, "reel-header-strips");
    showKind(core::MediaKind::audio);
    EXPECT_EQ(item<QLabel>(header, "clipCount")->text(), "1 clip");
    showKind(core::MediaKind::rawImage);
    EXPECT_EQ(item<QLabel>(header, "clipCount")->text(), "0 clips");
}

TEST_F(ReelLayoutHeaderTest, SwitchingLayoutStoresTheRawValueAndAsksForARebuild) {
    defaults->setString("Quillon.reelLayout", "carousel");
    ReelLayoutHeader header(*model, *defaults);
    std::vector<ReelLayout> rebuilds;
    QObject::connect(&header, &ReelLayoutHeader::reelLayoutChanged, [&](ReelLayout layout) { rebuilds.push_back(layout); });

    item<QToolButton>(header, "strips")->click();
    EXPECT_EQ(defaults->string("Quillon.reelLayout"), "strips") << "an unreadable text is replaced by the raw value";
    item<QToolButton>(header, "strips")->click();
    item<QToolButton>(header, "stringOut")->click();
    EXPECT_EQ(defaults->string("Quillon.reelLayout"), "stringOut");
    EXPECT_EQ(rebuilds, (std::vector{ReelLayout::strips, ReelLayout::stringOut})) << "a click that stores nothing new rebuilds nothing";

    auto* exportButton = item<QPushButton>(header, "exportReel");
    EXPECT_FALSE(exportButton->isHidden());
    EXPECT_FALSE(exportButton->isEnabled()) << "an empty reel has nothing to export";
    header.setReelMapEmpty(false);
    EXPECT_TRUE(exportButton->isEnabled());
    int exports = 0;
    QObject::connect(&header, &ReelLayoutHeader::exportRequested, [&] { ++exports; });
    exportButton->click();
    EXPECT_EQ(exports, 1);
    header.resize(900, 36);
    header.show();
    quillon::test::saveScreenshot(header, "reel-header-string-out");
}

TEST_F(ReelLayoutHeaderTest, SegmentsToggleStoresTheStripStyle) {
    defaults->setString("Quillon.reelStripStyle", "zigzag");
    ReelLayoutHeader header(*model, *defaults);
    std::vector<ReelStripStyle> styles;
    QObject::connect(&header, &ReelLayoutHeader::stripStyleChanged, [&](ReelStripStyle s) { styles.push_back(s); });
    auto* segments = item<QToolButton>(header, "segments");
    EXPECT_FALSE(segments->isChecked()) << "an unknown style reads as continuous";
    segments->click();
    EXPECT_EQ(defaults->string("Quillon.reelStripStyle"), "segments");
    EXPECT_EQ(header.stripStyle(), ReelStripStyle::segments);
    segments->click();
    EXPECT_EQ(defaults->string("Quillon.reelStripStyle"), "continuous");
    EXPECT_EQ(styles, (std::vector{ReelStripStyle::segments, ReelStripStyle::continuous}));
}

TEST(ReelSplitPolicy, ContentColumnWidthsAndRebuildOnShowingFilters) {
    using W = ReelSplitPolicy::ColumnWidth;
    EXPECT_EQ(ReelSplitPolicy::contentColumn(1500, false), (W{360, 750}));
    EXPECT_EQ(ReelSplitPolicy::contentColumn(1500, true), (W{620, 800}));
    EXPECT_EQ(ReelSplitPolicy::contentColumn(1800, true), (W{620, 900}));
    EXPECT_EQ(ReelSplitPolicy::contentColumn(500, false), (W{360, 360}));
    EXPECT_FALSE(ReelSplitPolicy::rebuildsOnShowingFilters(619.6));
    EXPECT_FALSE(ReelSplitPolicy::rebuildsOnShowingFilters(619.5));
    EXPECT_TRUE(ReelSplitPolicy::rebuildsOnShowingFilters(600));
    EXPECT_FALSE(ReelSplitPolicy::rebuildsOnShowingFilters(std::nullopt)) << "not measured yet";
}

} // namespace
} // namespace quillon::app
