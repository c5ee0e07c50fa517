#include "core/reels/ReelCaptureOrder.h"
#include "core/reels/ReelLayout.h"
#include "core/reels/ReelMap.h"
#include "core/reels/ReelScrubGeometry.h"
#include "core/reels/ReelSnakeLayout.h"
#include "core/reels/ReelStripSegmentsLayout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

using namespace quillon::core;

namespace {

AssetID id(const char* s) {
    return AssetID(s);
}

ReelMap abc() {
    return ReelMap({{id("/c/A.mov"), 10'000}, {id("/c/B.mov"), 0}, {id("/c/C.mov"), 5'000}});
}

TEST(ReelLayout, PersistedChoiceAndScale) {
    EXPECT_EQ(reelLayoutFromPersisted("stringOut"), ReelLayout::stringOut);
    for (auto other : {std::optional<std::string_view>{}, std::optional<std::string_view>{"StringOut"},
                       std::optional<std::string_view>{"strips"}, std::optional<std::string_view>{""}})
        EXPECT_EQ(reelLayoutFromPersisted(other), ReelLayout::strips);
    EXPECT_EQ(label(ReelLayout::stringOut), "String-Out");
    EXPECT_EQ(reelStripStyleFromPersisted("segments"), ReelStripStyle::segments);
    EXPECT_EQ(reelStripStyleFromPersisted(std::nullopt), ReelStripStyle::continuous);
    EXPECT_EQ(reelStripStyleFromPersisted("Segments"), ReelStripStyle::continuous);
    EXPECT_DOUBLE_EQ(ReelScale::pixelsPerSecond(ReelScale::defaultRowHeight), 20);
    EXPECT_DOUBLE_EQ(ReelScale::pixelsPerSecond(3), 1);
}

TEST(ReelMap, SlotsPositionsAndLookups) {
    const ReelMap map = abc();
    EXPECT_EQ(map.totalDurationMs(), 15'001);
    EXPECT_EQ(map.entries()[1].durationMs, 1) << "a zero-length clip gets a 1 ms slot";
    EXPECT_EQ(map.position(0), (ReelMap::Position{id("/c/A.mov"), 0}));
    EXPECT_EQ(map.position(9'999), (ReelMap::Position{id("/c/A.mov"), 9'999}));
    EXPECT_EQ(map.position(10'000), (ReelMap::Position{id("/c/B.mov"), 0}));
    EXPECT_EQ(map.position(10'001), (ReelMap::Position{id("/c/C.mov"), 0}));
    EXPECT_EQ(map.position(15'000), (ReelMap::Position{id("/c/C.mov"), 4'999}));
    EXPECT_FALSE(map.position(15'001));
    EXPECT_FALSE(map.position(-1));

    EXPECT_EQ(map.reelPosition(id("/c/A.mov"), 20'000), 9'999);
    EXPECT_EQ(map.reelPosition(id("/c/A.mov"), -5), 0);
    EXPECT_EQ(map.reelPosition(id("/c/C.mov"), 100), 10'101);
    EXPECT_FALSE(map.reelPosition(id("/c/D.mov"), 0));
    EXPECT_EQ(map.startOffset(id("/c/C.mov")), 10'001);
    EXPECT_EQ(map.duration(id("/c/B.mov")), 1);
    EXPECT_FALSE(map.duration(id("/c/a.mov"))) << "ids compare by their bytes";
    EXPECT_TRUE(ReelMap().isEmpty());
    EXPECT_FALSE(ReelMap().position(0));
}

TEST(ReelMap, LookupAcrossManyClipsInAnyIdOrder) {
    std::vector<std::pair<AssetID, std::int64_t>> entries;
    for (int i = 0; i < 500; ++i)
        entries.emplace_back(AssetID("/v/clip" + std::to_string((i * 7919) % 500)), i + 1);
    const ReelMap map(entries);
    std::int64_t start = 0;
    for (const auto& [asset, duration] : entries) {
        ASSERT_EQ(map.startOffset(asset), start) << asset.rawValue();
        ASSERT_EQ(map.position(start + duration - 1), (ReelMap::Position{asset, duration - 1}));
        start += duration;
    }
}

TEST(ReelCaptureOrder, DatesThenTimecodeThenNaturalNames) {
    using namespace std::chrono;
    const auto t0 = system_clock::time_point(seconds(1'700'000'000));
    std::vector<ReelCaptureOrder::ClipInfo> clips{
        {id("/u/clip10"), std::nullopt, std::nullopt, "clip10.mov", 1},
        {id("/u/clip2"), std::nullopt, std::nullopt, "clip2.mov", 2},
        {id("/u/tc"), std::nullopt, 5'000, "zzz.mov", 3},
        {id("/d/late"), t0 + seconds(10), std::nullopt, "a.mov", 4},
        {id("/d/early"), t0, 99'000, "b.mov", 5},
        {id("/d/sameB"), t0 + seconds(5), 1'000, "A002_C010.mov", 6},
        {id("/d/sameA"), t0 + seconds(5), 1'000, "A002_C009.mov", 7},
        {id("/u/tcEarlier"), std::nullopt, 4'000, "zzz.mov", 8},
        {id("/u/dupB"), std::nullopt, std::nullopt, "same.mov", 9},
        {id("/u/dupA"), std::nullopt, std::nullopt, "same.mov", 10},
    };
    const auto ordered = ReelCaptureOrder::order(clips);
    std::vector<std::string> ids;
    for (const auto& [asset, duration] : ordered)
        ids.push_back(asset.rawValue());
    EXPECT_EQ(ids, (std::vector<std::string>{"/d/early", "/d/sameA", "/d/sameB", "/d/late", "/u/tcEarlier",
                                             "/u/tc", "/u/clip2", "/u/clip10", "/u/dupA", "/u/dupB"}));
    EXPECT_EQ(ordered[0].second, 5);
}

TEST(ReelScrubBar, TicksAndLabels) {
    EXPECT_EQ(ReelScrubBarTicks::tickIntervalMs(8'007), 1'000);
    EXPECT_EQ(ReelScrubBarTicks::tickIntervalMs(8'008), 2'000);
    EXPECT_EQ(ReelScrubBarTicks::tickIntervalMs(100 * 3'600'000LL), 43'200'000);
    EXPECT_EQ(ReelScrubBarTicks::tickOffsetsMs(36'000'000),
              (std::vector<std::int64_t>{0, 7'200'000, 14'400'000, 21'600'000, 28'800'000}));
    std::vector<std::string> labels;
    for (auto t : ReelScrubBarTicks::tickOffsetsMs(36'000'000))
        labels.push_back(ReelScrubBarTicks::label(t));
    EXPECT_EQ(labels, (std::vector<std::string>{"0:00", "2:00:00", "4:00:00", "6:00:00", "8:00:00"}));
    EXPECT_EQ(ReelScrubBarTicks::tickOffsetsMs(3'000), (std::vector<std::int64_t>{0, 1'000, 2'000}));
    EXPECT_TRUE(ReelScrubBarTicks::tickOffsetsMs(0).empty());
    EXPECT_LE(ReelScrubBarTicks::tickOffsetsMs(std::numeric_limits<std::int64_t>::max()).size(),
              ReelScrubBarTicks::maximumTickCount);
    EXPECT_EQ(ReelScrubBarTicks::label(59'999), "0:59");
    EXPECT_EQ(ReelScrubBarTicks::label(600'000), "10:00");
    EXPECT_EQ(ReelScrubBarTicks::label(3'725'000), "1:02:05");
    EXPECT_EQ(ReelScrubBarTicks::label(-10), "0:00");
}

TEST(ReelScrub, RailMarksAndResolution) {
    const ReelMap map = abc();
    EXPECT_EQ(
        ReelRailMapping::reelPositions({{id("/c/C.mov"), 100}, {id("/x"), 5}, {id("/c/A.mov"), 50'000}}, map),
        (std::vector<std::int64_t>{9'999, 10'101}));

    const std::vector<std::int64_t> candidates{1'000, 9'000};
    auto resolved = [&](std::int64_t raw, bool snap) {
        return ReelScrubResolution::resolve(raw, snap, candidates, map);
    };
    EXPECT_EQ(resolved(4'000, true)->reelMs, 1'000);
    EXPECT_EQ(resolved(5'000, true)->reelMs, 1'000);
    EXPECT_EQ(resolved(5'001, true)->reelMs, 9'000);
    EXPECT_EQ(resolved(12'000, false), (ReelScrubResolution::Result{12'000, id("/c/C.mov"), 1'999}));
    EXPECT_FALSE(resolved(20'000, false));
    EXPECT_EQ(ReelScrubResolution::resolve(20'000, true, {}, map), std::nullopt)
        << "no candidates keep the raw time";
}

TEST(ReelSnakeLayout, RowsPointsAndSlices) {
    const ReelSnakeLayout layout(125'000, 20, 1'000, 100, 10);
    ASSERT_EQ(layout.rows().size(), 3u);
    EXPECT_EQ(layout.rows()[0], (ReelSnakeLayout::Row{0, 0, 50'000, 0}));
    EXPECT_EQ(layout.rows()[1], (ReelSnakeLayout::Row{1, 50'000, 100'000, 110}));
    EXPECT_EQ(layout.rows()[2], (ReelSnakeLayout::Row{2, 100'000, 125'000, 220}));
    EXPECT_DOUBLE_EQ(layout.totalHeight(), 320);
    EXPECT_EQ(layout.point(60'000), (Point{200, 160}));
    EXPECT_EQ(layout.reelMs({200, 160}), 60'000);
    EXPECT_EQ(layout.reelMs({2'000, 400}), 124'999);
    EXPECT_EQ(layout.reelMs({-5, -50}), 0);
    EXPECT_EQ(layout.reelMs({1'000, 50}), 49'999) << "a row's end belongs to the next row";
    EXPECT_EQ(layout.rowIndex(50'000), 1);
    EXPECT_FALSE(layout.rowIndex(125'000));
    EXPECT_EQ(layout.grabStripRect(60'000, 8), (Rect{196, 110, 8, 100}));

    const ReelMap map({{id("/a"), 30'000}, {id("/b"), 40'000}, {id("/c"), 55'000}});
    const auto slices = layout.slices(layout.rows()[1], map);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0], (ReelSnakeLayout::ClipSlice{id("/b"), 20'000, 40'000, 0, 400}));
    EXPECT_EQ(slices[1], (ReelSnakeLayout::ClipSlice{id("/c"), 0, 30'000, 400, 600}));

    const ReelSnakeLayout narrow(10, 20, 0.001, 100, 10);
    EXPECT_EQ(narrow.rows().size(), 10u) << "a row narrower than a millisecond still spans 1 ms";
    EXPECT_TRUE(ReelSnakeLayout(0, 20, 1'000, 100, 10).isEmpty());
    EXPECT_TRUE(ReelSnakeLayout(1'000, 0, 1'000, 100, 10).isEmpty());
    const ReelSnakeLayout negative(1'000, 20, 1'000, -5, -5);
    EXPECT_DOUBLE_EQ(negative.rowHeight(), 0);
    EXPECT_EQ(negative.reelMs({10, 1e9}), 500) << "zero pitch maps every point to row 0";
}

TEST(ReelSnakeRailMapping, ClipsToTheWindow) {
    const auto ranges = ReelSnakeRailMapping::ranges(
        {{0, 5'000}, {12'000, 13'000}, {9'000, 30'000}, {25'000, 26'000}}, 10'000, 20'000);
    EXPECT_EQ(ranges, (std::vector<ReelSnakeRailMapping::ClippedRange>{{1, 2'000, 3'000}, {2, 0, 10'000}}));
    EXPECT_TRUE(ReelSnakeRailMapping::ranges({{0, 5}}, 5, 5).empty());
    const auto points = ReelSnakeRailMapping::points({9'999, 10'000, 19'999, 20'000}, 10'000, 20'000);
    EXPECT_EQ(points, (std::vector<ReelSnakeRailMapping::ClippedPoint>{{1, 0}, {2, 9'999}}));
}

TEST(ReelStripSegmentsLayout, PiecesHitTestingAndPlayhead) {
    using Piece = ReelStripSegmentsLayout::Piece;
    const auto pieces =
        ReelStripSegmentsLayout::pieces(100'000, {{20'000, 50'000}, {40'000, 80'000}, {90'000, 120'000}});
    ASSERT_TRUE(pieces);
    EXPECT_EQ(*pieces, (std::vector<Piece>{{0, 20'000, std::nullopt},
                                           {20'000, 40'000, 0},
                                           {40'000, 50'000, 0},
                                           {50'000, 80'000, 1},
                                           {80'000, 90'000, std::nullopt},
                                           {90'000, 100'000, 2}}));
    // A nested segment never gets a piece of its own; indexes refer to the list as given.
    const auto nested = ReelStripSegmentsLayout::pieces(1'000, {{500, 400}, {100, 900}, {200, 300}});
    EXPECT_EQ(*nested, (std::vector<Piece>{{0, 100, std::nullopt},
                                           {100, 200, 1},
                                           {200, 300, 1},
                                           {300, 900, 1},
                                           {900, 1'000, std::nullopt}}));
    EXPECT_FALSE(ReelStripSegmentsLayout::pieces(0, {{0, 10}}));
    EXPECT_FALSE(ReelStripSegmentsLayout::pieces(1'000, {{2'000, 3'000}, {500, 500}, {700, 600}}));

    EXPECT_DOUBLE_EQ(ReelStripSegmentsLayout::totalHeight(6, 40, 10), 290);
    EXPECT_DOUBLE_EQ(ReelStripSegmentsLayout::totalHeight(0, 40, 10), 0);
    EXPECT_EQ(ReelStripSegmentsLayout::pieceIndex(130, 6, 40, 10), 2u);
    EXPECT_FALSE(ReelStripSegmentsLayout::pieceIndex(145, 6, 40, 10)) << "in a gap";
    EXPECT_FALSE(ReelStripSegmentsLayout::pieceIndex(300, 6, 40, 10)) << "below the stack";
    EXPECT_FALSE(ReelStripSegmentsLayout::pieceIndex(-1, 6, 40, 10));

    EXPECT_DOUBLE_EQ(*ReelStripSegmentsLayout::clipFraction(*pieces, 150, 130, 300, 40, 10, 100'000), 0.45);
    EXPECT_FALSE(ReelStripSegmentsLayout::clipFraction(*pieces, 150, 145, 300, 40, 10, 100'000));
    EXPECT_DOUBLE_EQ(*ReelStripSegmentsLayout::clipFraction(*pieces, 900, 260, 300, 40, 10, 100'000), 0.9999)
        << "never the very end of the clip";
    const auto location = ReelStripSegmentsLayout::playheadLocation(*pieces, 0.45, 100'000);
    EXPECT_EQ(location, (ReelStripSegmentsLayout::PlayheadLocation{2, 0.5}));
    EXPECT_EQ(ReelStripSegmentsLayout::playheadLocation(*pieces, 1.0, 100'000),
              (ReelStripSegmentsLayout::PlayheadLocation{5, 1.0}));
    EXPECT_EQ(ReelStripSegmentsLayout::playheadLocation(*pieces, 0.2, 100'000),
              (ReelStripSegmentsLayout::PlayheadLocation{1, 0.0}))
        << "a cut belongs to the piece it starts";
    EXPECT_FALSE(ReelStripSegmentsLayout::playheadLocation({}, 0.5, 100'000));
}

} // namespace
