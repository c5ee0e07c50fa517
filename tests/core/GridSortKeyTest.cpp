#include "core/library/GridSortKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace quillon::core;

namespace {

using Named = std::pair<std::string, std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Named> named(std::initializer_list<const char*> names, const char* idPrefix = "") {
    std::vector<Named> items;
    for (const char* name : names)
        items.emplace_back(std::string(idPrefix) + name, name);
    return items;
}

std::vector<std::size_t> orderOf(const std::vector<GridSortKey>& keys, bool ascending) {
    return GridSortKey::order(keys, ascending);
}

} // namespace

TEST(GridSortKey, ComparisonRules) {
    const GridSortKey rank5 = GridSortKey::present(10, 5);
    const GridSortKey rank3 = GridSortKey::present(10, 3);
    const GridSortKey low = GridSortKey::present(1, 9);
    const GridSortKey missing2 = GridSortKey::makeMissing(2);
    const GridSortKey missing7 = GridSortKey::makeMissing(7);
    const GridSortKey nan1 = GridSortKey::present(kNaN, 1);
    struct Case {
        const char* what;
        GridSortKey a, b;
        bool ascending;
        bool expected;
    };
    const Case cases[] = {
        {"equal values: lower name rank first, ascending", rank3, rank5, true, true},
        {"equal values: lower name rank first, descending", rank3, rank5, false, true},
        {"equal values: higher name rank not first", rank5, rank3, false, false},
        {"ascending by value", low, rank5, true, true},
        {"descending by value", rank5, low, false, true},
        {"descending reverses values", low, rank5, false, false},
        {"present before missing, ascending", low, missing2, true, true},
        {"present before missing, descending", low, missing2, false, true},
        {"missing never before present", missing2, low, false, false},
        {"two missing by name rank", missing2, missing7, false, true},
        {"two missing by name rank, reversed", missing7, missing2, true, false},
        {"a missing key is not before itself", missing2, missing2, true, false},
        {"NaN counts as missing: after a present key", low, nan1, true, true},
        {"NaN counts as missing: not before a present key", nan1, low, false, false},
        {"NaN counts as missing: ranked among missing", nan1, missing2, true, true},
        {"infinity is a value", GridSortKey::present(kInf, 0), missing2, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridSortKey::areInIncreasingOrder(c.a, c.b, c.ascending), c.expected) << c.what;
}

TEST(GridSortKey, OrderIsStableAndPutsMissingLast) {
    const std::vector<GridSortKey> equal(4, GridSortKey::present(3, 1));
    EXPECT_EQ(orderOf(equal, true), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(orderOf(equal, false), (std::vector<std::size_t>{0, 1, 2, 3}));

    const std::vector<GridSortKey> keys{
        GridSortKey::makeMissing(4),   GridSortKey::present(20, 0), GridSortKey::present(10, 3),
        GridSortKey::present(kNaN, 1), GridSortKey::present(10, 2), GridSortKey::present(30, 5),
    };
    EXPECT_EQ(orderOf(keys, true), (std::vector<std::size_t>{4, 2, 1, 5, 3, 0}));
    EXPECT_EQ(orderOf(keys, false), (std::vector<std::size_t>{5, 1, 4, 2, 3, 0}));
    EXPECT_TRUE(GridSortKey::order({}, true).empty());
}

// NaN values in the data would break a comparator that only compares values (NaN is incomparable to
// everything, which is not transitive); the rules must stay a strict weak order.
TEST(GridSortKey, ComparisonIsAStrictWeakOrderWithNaNValues) {
    const std::vector<GridSortKey> sample{
        GridSortKey::present(kNaN, 0), GridSortKey::present(kNaN, 3), GridSortKey::present(1, 1),
        GridSortKey::present(2, 1),    GridSortKey::present(1, 2),    GridSortKey::makeMissing(1),
        GridSortKey::makeMissing(0),   GridSortKey::present(-kInf, 4), GridSortKey::present(kInf, 0),
        GridSortKey::present(-0.0, 5), GridSortKey::present(0.0, 5),  GridSortKey::present(kNaN, 3),
    };
    for (bool ascending : {true, false}) {
        const auto less = [&](const GridSortKey& a, const GridSortKey& b) {
            return GridSortKey::areInIncreasingOrder(a, b, ascending);
        };
        const auto equivalent = [&](const GridSortKey& a, const GridSortKey& b) { return !less(a, b) && !less(b, a); };
        for (const GridSortKey& a : sample) {
            EXPECT_FALSE(less(a, a));
            for (const GridSortKey& b : sample) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                for (const GridSortKey& c : sample) {
                    EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c));
                    EXPECT_FALSE(equivalent(a, b) && equivalent(b, c) && !equivalent(a, c));
                }
            }
        }
    }

    // Enough elements for an introsort with unguarded insertion steps, a third of them NaN.
    std::mt19937 random(7);
    std::vector<GridSortKey> keys;
    for (int i = 0; i < 600; ++i) {
        const int pick = static_cast<int>(random() % 6);
        const auto rank = static_cast<std::int32_t>(random() % 50);
        if (pick < 2)
            keys.push_back(GridSortKey::present(kNaN, rank));
        else if (pick == 2)
            keys.push_back(GridSortKey::makeMissing(rank));
        else
            keys.push_back(GridSortKey::present(static_cast<double>(random() % 20), rank));
    }
    for (bool ascending : {true, false}) {
        std::vector<GridSortKey> sorted = keys;
        const auto less = [&](const GridSortKey& a, const GridSortKey& b) {
            return GridSortKey::areInIncreasingOrder(a, b, ascending);
        };
        std::sort(sorted.begin(), sorted.end(), less);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
        const auto firstWithout = std::find_if(sorted.begin(), sorted.end(), [](const GridSortKey& k) {
            return k.missing || std::isnan(k.value);
        });
        const auto withValue = std::count_if(keys.begin(), keys.end(), [](const GridSortKey& k) {
            return !k.missing && !std::isnan(k.value);
        });
        EXPECT_EQ(firstWithout - sorted.begin(), withValue);
        EXPECT_TRUE(std::all_of(firstWithout, sorted.end(),
                                [](const GridSortKey& k) { return k.missing || std::isnan(k.value); }));
    }
}

TEST(GridSortKey, CameraTimecode) {
    EXPECT_EQ(GridSortKey::cameraTimecode(std::nullopt, 4), GridSortKey::makeMissing(4));
    EXPECT_EQ(GridSortKey::cameraTimecode(0, 4), (GridSortKey{0, false, 4}));
    EXPECT_EQ(GridSortKey::cameraTimecode(3'600'000, 1), GridSortKey::present(3'600'000.0, 1));
    EXPECT_NE(GridSortKey::present(0, 4), GridSortKey::makeMissing(4));
}

TEST(GridSortKey, PlaceByRank) {
    using Ranks = std::vector<std::optional<std::int32_t>>;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* what;
        Ranks ranks; // item i is the text "i"
        bool ascending;
        std::optional<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"one item without a rank comes back", {std::nullopt}, true, std::vector<std::string>{"0"}},
        {"no items", {}, false, std::vector<std::string>{}},
        {"ascending skips gaps", {4, 0, 9}, true, std::vector<std::string>{"1", "0", "2"}},
        {"descending", {4, 0, 9}, false, std::vector<std::string>{"2", "0", "1"}},
        {"shared rank", {2, 2}, true, std::nullopt},
        {"negative rank", {-1, 3}, true, std::nullopt},
        {"a missing rank among several", {1, std::nullopt, 0}, true, std::nullopt},
        {"sparse ranks far beyond the count", {kMax, 0, kMax - 1}, true, std::vector<std::string>{"1", "2", "0"}},
        {"sparse ranks descending", {kMax, 0, kMax - 1}, false, std::vector<std::string>{"0", "2", "1"}},
        {"sparse shared rank", {kMax, 5, kMax}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        for (std::size_t i = 0; i < c.ranks.size(); ++i)
            items.push_back(std::to_string(i));
        const auto placed = GridSortKey::placeByRank(std::span<const std::string>(items),
                                                     [&](const std::string& item) { return c.ranks[std::stoul(item)]; },
                                                     c.ascending);
        EXPECT_EQ(placed, c.expected) << c.what;
    }
}

TEST(GridSortKey, NameRanksFollowNaturalOrder) {
    const auto ranks = GridSortKey::nameRanks<std::string>(named({"clip10", "clip2", "Clip1"}));
    EXPECT_EQ(ranks, (std::unordered_map<std::string, std::int32_t>{{"Clip1", 0}, {"clip2", 1}, {"clip10", 2}}));

    // Same names keep their input order; an identity listed twice keeps its later sorted position.
    const std::vector<Named> items{{"x", "b"}, {"y", "a"}, {"z", "a"}, {"x", "c"}};
    EXPECT_EQ(GridSortKey::nameRanks<std::string>(items),
              (std::unordered_map<std::string, std::int32_t>{{"y", 0}, {"z", 1}, {"x", 3}}));
    EXPECT_TRUE(GridSortKey::nameRanks<std::string>({}).empty());
}

TEST(GridSortKey, ExtendNameRanksMergesWithoutResorting) {
    using Ranks = std::unordered_map<std::string, std::int32_t>;
    struct Case {
        const char* what;
        std::vector<Named> ranked, added;
        Ranks expected;
    };
    const Case cases[] = {
        {"interleaved", named({"a", "c"}), named({"d", "b"}), {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}},
        {"an equal name goes after the existing one", named({"a", "c"}), named({"a"}, "new-"),
         {{"a", 0}, {"new-a", 1}, {"c", 2}}},
        {"nothing added: offsets, not re-sorted", named({"z", "a"}), {}, {{"z", 0}, {"a", 1}}},
        {"all added before", named({"m"}), named({"clip10", "clip9"}), {{"clip9", 0}, {"clip10", 1}, {"m", 2}}},
        {"nothing ranked yet", {}, named({"b", "a"}), {{"a", 0}, {"b", 1}}},
        {"added at the end by number", named({"clip2", "clip9"}), named({"clip10"}),
         {{"clip2", 0}, {"clip9", 1}, {"clip10", 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridSortKey::extendNameRanks<std::string>(c.ranked, c.added), c.expected) << c.what;
}

TEST(GridSortKey, ExtendingAgreesWithRankingTheWholeList) {
    std::mt19937 random(11);
    std::vector<Named> all;
    for (int i = 0; i < 300; ++i) {
        const std::string name = (random() % 2 ? "Clip " : "clip ") + std::to_string(i * 7 % 307);
        all.emplace_back(name, name);
    }
    std::vector<Named> ranked(all.begin(), all.begin() + 200);
    const std::vector<Named> added(all.begin() + 200, all.end());
    const auto firstRanks = GridSortKey::nameRanks<std::string>(ranked);
    std::sort(ranked.begin(), ranked.end(),
              [&](const Named& a, const Named& b) { return firstRanks.at(a.first) < firstRanks.at(b.first); });
    EXPECT_EQ(GridSortKey::extendNameRanks<std::string>(ranked, added), GridSortKey::nameRanks<std::string>(all));
}

TEST(GridSortKey, ValueRanks) {
    const std::vector<std::string> values{"B", "A", "B"};
    EXPECT_EQ(GridSortKey::valueRanks(values), (std::unordered_map<std::string, double>{{"A", 0.0}, {"B", 1.0}}));
    const std::vector<std::string> numbered{"take 10", "take 9", "Take 1", "take 9"};
    EXPECT_EQ(GridSortKey::valueRanks(numbered),
              (std::unordered_map<std::string, double>{{"Take 1", 0.0}, {"take 9", 1.0}, {"take 10", 2.0}}));
    const std::vector<std::string> caseOnly{"a", "A"};
    const auto ranks = GridSortKey::valueRanks(caseOnly);
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_NE(ranks.at("a"), ranks.at("A"));
    EXPECT_EQ(ranks.at("a") + ranks.at("A"), 1.0);
}
