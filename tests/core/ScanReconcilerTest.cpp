#include "core/scan/ScanFlushPolicy.h"
#include "core/scan/ScanReconciler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace fs = std::filesystem;
using namespace quillon;
using core::AssetID;
using core::MediaAsset;
using core::MediaKind;
using core::ScanFlushPolicy;
using core::ScanReconciler;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

const MediaAsset::Clock::time_point kModified{std::chrono::seconds(1'700'000'000)};

MediaAsset clip(const std::string& path, std::int64_t size = 100, MediaAsset::Clock::duration modifiedShift = {},
                std::optional<MediaAsset::Clock::time_point> created = std::nullopt,
                MediaKind kind = MediaKind::video) {
    return MediaAsset(AssetID(path), path, kind, size, created, kModified + modifiedShift);
}

AssetID virtualOf(const std::string& parent) {
    return *AssetID::makeVirtual(AssetID(parent), "seg1");
}

std::vector<std::string> paths(const std::vector<MediaAsset>& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets)
        out.push_back(a.urlText());
    return out;
}

} // namespace

TEST(ScanFlushPolicy, ThresholdGrowsWithTheGridBetweenItsBounds) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 200}, {799, 200}, {800, 200}, {1000, 250}, {19999, 4999}, {20000, 5000}, {1000000, 5000}};
    for (const auto& [grid, threshold] : cases)
        EXPECT_EQ(ScanFlushPolicy::flushThreshold(grid), threshold) << grid;
}

TEST(ScanFlushPolicy, FlushesOnSizeOrElapsedTimeButNeverEmpty) {
    struct Case {
        std::int64_t pending, grid;
        double seconds;
        bool flush;
    };
    const Case cases[] = {
        {0, 0, 10.0, false},  {-1, 0, 10.0, false},   {1, 0, 1.0, true},       {1, 0, 0.999, false},
        {199, 0, 0.5, false}, {200, 0, 0.5, true},    {249, 1000, 0.5, false}, {250, 1000, 0.0, true},
        {5000, 1'000'000, 0, true}, {4999, 1'000'000, 0.2, false}, {1, 0, NAN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanFlushPolicy::shouldFlush(c.pending, c.grid, c.seconds), c.flush)
            << c.pending << " pending, grid " << c.grid << ", " << c.seconds << " s";
}

TEST(ScanReconciler, StatEqualityToleratesOnlySubMillisecondDates) {
    const auto created = kModified - std::chrono::hours(1);
    const MediaAsset base = clip("/v/a.mov", 100, {}, created);
    struct Case {
        const char* what;
        MediaAsset other;
        bool equal;
    };
    const Case cases[] = {
        {"identical", base, true},
        {"modified 0.5 ms apart", clip("/v/a.mov", 100, microseconds(500), created), true},
        {"modified 0.5 ms earlier", clip("/v/a.mov", 100, -microseconds(500), created), true},
        {"modified 2 ms apart", clip("/v/a.mov", 100, milliseconds(2), created), false},
        {"modified exactly 1 ms apart", clip("/v/a.mov", 100, milliseconds(1), created), false},
        {"created 0.5 ms apart", clip("/v/a.mov", 100, {}, created + microseconds(500)), true},
        {"created 2 ms apart", clip("/v/a.mov", 100, {}, created + milliseconds(2)), false},
        {"no creation date", clip("/v/a.mov", 100, {}, std::nullopt), false},
        {"size", clip("/v/a.mov", 101, {}, created), false},
        {"kind", clip("/v/a.mov", 100, {}, created, MediaKind::audio), false},
        {"id", clip("/v/b.mov", 100, {}, created), false},
        {"url", MediaAsset(AssetID("/v/a.mov"), "/w/a.mov", MediaKind::video, 100, created, kModified), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanReconciler::statEqual(base, c.other), c.equal) << c.what;
        EXPECT_EQ(ScanReconciler::statEqual(c.other, base), c.equal) << c.what << " (swapped)";
    }
    EXPECT_TRUE(ScanReconciler::statEqual(clip("/v/a.mov"), clip("/v/a.mov", 100, microseconds(500))));
}

TEST(ScanReconciler, IndexMapKeepsTheFirstPositionOfARepeatedID) {
    const auto map = ScanReconciler::indexMap({clip("/v/a"), clip("/v/b"), clip("/v/a", 7)});
    EXPECT_EQ(map, (ScanReconciler::IndexMap{{AssetID("/v/a"), 0}, {AssetID("/v/b"), 1}}));
}

TEST(ScanReconciler, MergeReplacesChangedClipsInPlaceAndAppendsNewOnesInBatchOrder) {
    std::vector<MediaAsset> painted{clip("/v/a"), clip("/v/b"), clip("/v/c")};
    ScanReconciler::IndexMap index = ScanReconciler::indexMap(painted);
    const auto outcome = ScanReconciler::mergeBatch(
        {clip("/v/z"), clip("/v/b", 999), clip("/v/a"), clip("/v/y"), clip("/v/z", 5)}, painted, index);

    // b changed size and kept its place; a is unchanged; z appears twice: appended once, then replaced.
    EXPECT_EQ(outcome.updatedIndices, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(outcome.appendedIDs, (std::vector<AssetID>{AssetID("/v/z"), AssetID("/v/y")}));
    EXPECT_TRUE(outcome.changed());
    EXPECT_EQ(paths(painted), (std::vector<std::string>{"/v/a", "/v/b", "/v/c", "/v/z", "/v/y"}));
    EXPECT_EQ(painted[1].size(), 999);
    EXPECT_EQ(painted[3].size(), 5);
    EXPECT_EQ(index, ScanReconciler::indexMap(painted));
}

TEST(ScanReconciler, MergeOfUnchangedOrEmptyBatchChangesNothing) {
    const std::vector<MediaAsset> before{clip("/v/a"), clip("/v/b")};
    std::vector<MediaAsset> painted = before;
    ScanReconciler::IndexMap index = ScanReconciler::indexMap(painted);
    EXPECT_EQ(ScanReconciler::mergeBatch({}, painted, index), ScanReconciler::BatchOutcome{});
    const auto outcome =
        ScanReconciler::mergeBatch({clip("/v/b", 100, microseconds(300)), clip("/v/a")}, painted, index);
    EXPECT_FALSE(outcome.changed());
    EXPECT_EQ(painted, before);
}

TEST(ScanReconciler, MergeRebuildsAnIndexThatNoLongerMatchesThePaintedList) {
    // Clips were put in front of the painted list after the index was taken.
    std::vector<MediaAsset> painted{clip("/v/a"), clip("/v/b")};
    ScanReconciler::IndexMap index = ScanReconciler::indexMap(painted);
    painted.insert(painted.begin(), clip("/v/p"));
    const auto outcome = ScanReconciler::mergeBatch({clip("/v/b", 3)}, painted, index);
    EXPECT_EQ(outcome.updatedIndices, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(outcome.appendedIDs.empty());
    EXPECT_EQ(paths(painted), (std::vector<std::string>{"/v/p", "/v/a", "/v/b"}));
    EXPECT_EQ(painted[2].size(), 3);
    EXPECT_EQ(painted[1].size(), 100);
}

TEST(ScanReconciler, PathUnderRootNeedsASeparatorAndExcludesTheRootItself) {
    struct Case {
        const char* path;
        const char* root;
        bool under;
    };
    const Case cases[] = {
        {"/m/Card/a.mov", "/m/Card", true}, {"/m/Card2/a.mov", "/m/Card", false},
        {"/m/Card", "/m/Card", false},      {"/m/Card/", "/m/Card", true},
        {"/m", "/m/Card", false},           {"/a", "/", true},
        {"/", "/", false},                  {"relative/a", "/", false},
        {"/x/y", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanReconciler::isPath(c.path, c.root), c.under) << c.path << " under " << c.root;
}

TEST(ScanReconciler, VanishedAreUnseenClipsUnderTheWalkedRootWhoseParentFileIsAlsoGone) {
    const AssetID kept("/m/Card/kept.mov");
    const AssetID gone("/m/Card/gone.mov");
    const AssetID sibling("/m/Card2/other.mov"); // a sibling whose name starts like the root
    const AssetID subOfSeen = virtualOf("/m/Card/kept.mov");
    const AssetID subOfGone = virtualOf("/m/Card/gone.mov");
    const AssetID viaLink("/real/Card/linked.mov");
    const ScanReconciler::IDSet painted{kept, gone, sibling, subOfSeen, subOfGone, viaLink, AssetID("/m/Card")};
    const ScanReconciler::IDSet seen{kept};

    EXPECT_EQ(ScanReconciler::vanishedIDs(painted, seen, {"/m/Card"}), (ScanReconciler::IDSet{gone, subOfGone}));
    EXPECT_EQ(ScanReconciler::vanishedIDs(painted, seen, {"/m/Card", "/real/Card"}),
              (ScanReconciler::IDSet{gone, subOfGone, viaLink}));
    EXPECT_TRUE(ScanReconciler::vanishedIDs(painted, seen, {}).empty());
    // Under "/" every unseen absolute path goes, the sibling included; the root path itself would not.
    EXPECT_EQ(ScanReconciler::vanishedIDs(painted, seen, {"/"}),
              (ScanReconciler::IDSet{gone, sibling, subOfGone, viaLink, AssetID("/m/Card")}));
    EXPECT_TRUE(ScanReconciler::vanishedIDs(ScanReconciler::IDSet{AssetID("/")}, {}, {"/"}).empty());
}

TEST(ScanReconciler, SelectionLosesVanishedClipsAndAClearedChoiceIsNotReseeded) {
    const AssetID a("/v/a"), b("/v/b"), c("/v/c");
    struct Case {
        const char* what;
        std::optional<AssetID> active;
        ScanReconciler::IDSet vanished;
        ScanReconciler::SelectionOutcome expected;
    };
    const Case cases[] = {
        {"active vanished", a, {a, c}, {std::nullopt, {b}, true}},
        {"other vanished", a, {c}, {a, {a, b}, false}},
        {"nothing vanished", b, {}, {b, {a, b, c}, false}},
        {"no active clip", std::nullopt, {a}, {std::nullopt, {b, c}, false}},
    };
    for (const auto& row : cases) {
        const auto outcome = ScanReconciler::reconcileSelection(row.active, {a, b, c}, row.vanished);
        EXPECT_EQ(outcome, row.expected) << row.what;
        EXPECT_EQ(ScanReconciler::maySeedFirstVisibleAfterSettle(outcome.selection.has_value(),
                                                                 outcome.clearedActiveSelection),
                  !row.active.has_value())
            << row.what;
    }
    EXPECT_FALSE(ScanReconciler::maySeedFirstVisibleAfterSettle(true, false));
    EXPECT_FALSE(ScanReconciler::maySeedFirstVisibleAfterSettle(true, true));
}

TEST(ScanReconciler, SettleOrderSortsByFileNameWithNumbersByValue) {
    std::vector<MediaAsset> assets{clip("/b/clip 10.mov"), clip("/a/Clip 9.mov"), clip("/z/clip 2.mov"),
                                   clip("/a/A.mov")};
    std::sort(assets.begin(), assets.end(), ScanReconciler::settleOrder);
    EXPECT_EQ(paths(assets),
              (std::vector<std::string>{"/a/A.mov", "/z/clip 2.mov", "/a/Clip 9.mov", "/b/clip 10.mov"}));
    EXPECT_FALSE(ScanReconciler::settleOrder(assets[0], assets[0]));

    // The keyed sort gives the same order, and keeps equal names in their given order.
    std::vector<MediaAsset> keyed{clip("/b/clip 10.mov"), clip("/y/A.mov"), clip("/a/Clip 9.mov"),
                                  clip("/z/clip 2.mov"), clip("/a/A.mov")};
    ScanReconciler::sortByFileName(keyed);
    EXPECT_EQ(paths(keyed), (std::vector<std::string>{"/y/A.mov", "/a/A.mov", "/z/clip 2.mov", "/a/Clip 9.mov",
                                                      "/b/clip 10.mov"}));
}

TEST(ScanReconciler, RootPrefixesAddTheRealPathOnlyWhenItDiffers) {
    test::TempDir dir;
    const fs::path real = dir.path() / "real";
    fs::create_directory(real);
    fs::create_directory_symlink(real, dir.path() / "link");
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(real.c_str(), resolved), nullptr); // the temp folder may itself sit behind a link
    const std::string realText = resolved;

    EXPECT_EQ(ScanReconciler::rootPrefixCandidates(dir.path() / "link" / "./"),
              (std::vector<std::string>{(dir.path() / "link").string(), realText}));
    EXPECT_EQ(ScanReconciler::rootPrefixCandidates(realText + "//"), (std::vector<std::string>{realText}));
    EXPECT_EQ(ScanReconciler::rootPrefixCandidates(dir.path() / "missing" / ".." / "gone"),
              (std::vector<std::string>{(dir.path() / "gone").string()}));
    EXPECT_EQ(ScanReconciler::rootPrefixCandidates("/"), (std::vector<std::string>{"/"}));
}
