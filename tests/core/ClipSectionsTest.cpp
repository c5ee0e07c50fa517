#include "core/timeline/ClipSections.h"
#include "core/media/ClipWindow.h"
#include "core/models/EmbeddingProvenance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace quillon::core;

namespace {

using Span = std::pair<std::int64_t, std::int64_t>;

TEST(ClipSections, BoundariesDropNegativesAndRepeatsAndSort) {
    EXPECT_EQ(ClipSections::boundariesMs({5000, 1000, -20}, {{1000, 3000}, {2500, 2500}}),
              (std::vector<std::int64_t>{1000, 2500, 3000, 5000}));
    EXPECT_TRUE(ClipSections::boundariesMs({}, {}).empty());
    EXPECT_EQ(ClipSections::boundariesMs({-1, -5}, {{-3, 0}}), (std::vector<std::int64_t>{0}));
}

TEST(ClipSections, NextBoundaryIsStrictBeyondTheGrace) {
    const std::vector<std::int64_t> b{1000, 3000, 5000};
    struct Case {
        std::int64_t from;
        bool forward;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {2700, true, 3000},  {2750, true, 5000},         {2800, true, 5000},          {3100, false, 1000},
        {3300, false, 3000}, {5000, true, std::nullopt}, {1200, false, std::nullopt}, {0, true, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipSections::nextBoundaryMs(b, c.from, c.forward, 250), c.expected)
            << "from " << c.from << (c.forward ? " forward" : " backward");
    EXPECT_EQ(ClipSections::nextBoundaryMs({}, 0, true, 250), std::nullopt);
    EXPECT_EQ(ClipSections::nextBoundaryMs({}, 0, false, 250), std::nullopt);
}

TEST(ClipSections, ExtremeTimesDoNotOverflow) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(ClipSections::nextBoundaryMs({1, max}, max - 10, true, 250), std::nullopt);
    EXPECT_EQ(ClipSections::nextBoundaryMs({0, 5}, min + 10, false, 250), std::nullopt);
}

TEST(ClipWindow, RefusesEmptyAndNegativeWindows) {
    EXPECT_FALSE(ClipWindow::make(-1, 10));
    EXPECT_FALSE(ClipWindow::make(10, 10));
    EXPECT_FALSE(ClipWindow::make(10, 5));
    ASSERT_TRUE(ClipWindow::make(0, 1));
    EXPECT_EQ(ClipWindow::make(0, 1)->spanMs(), 1);
}

TEST(ClipWindow, ConvertsBetweenParentAndLocalTime) {
    const auto w = *ClipWindow::make(1000, 4000);
    EXPECT_EQ(w.localMs(500), 0);
    EXPECT_EQ(w.localMs(2500), 1500);
    EXPECT_EQ(w.localMs(9000), 3000);
    EXPECT_EQ(w.localMs(std::numeric_limits<std::int64_t>::min()), 0);
    EXPECT_EQ(w.parentMs(-5), 1000);
    EXPECT_EQ(w.parentMs(5000), 4000);
    EXPECT_TRUE(w.contains(1000));
    EXPECT_FALSE(w.contains(4000));
    EXPECT_DOUBLE_EQ(w.localFraction(2.5), 0.5);
    EXPECT_DOUBLE_EQ(w.localFraction(9.0), 1.0);
    EXPECT_DOUBLE_EQ(w.localFraction(0.0), 0.0);
    EXPECT_DOUBLE_EQ(w.parentSeconds(0.5), 2.5);
    EXPECT_DOUBLE_EQ(w.parentSeconds(1.5), 4.0);
    EXPECT_DOUBLE_EQ(w.startSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(w.endSeconds(), 4.0);
}

TEST(ClipWindow, ClipsSpansToTheWindow) {
    const auto w = *ClipWindow::make(1000, 4000);
    EXPECT_EQ(w.clippedLocalSpan(0, 2000), (Span{0, 1000}));
    EXPECT_EQ(w.clippedLocalSpan(3500, 6000), (Span{2500, 3000}));
    EXPECT_EQ(w.clippedLocalSpan(0, 9000), (Span{0, 3000}));
    EXPECT_EQ(w.clippedLocalSpan(4000, 5000), std::nullopt);
    EXPECT_EQ(w.clippedLocalSpan(0, 1000), std::nullopt);
    EXPECT_EQ(w.clippedLocalSpan(1500, 1500), std::nullopt);
}

TEST(EmbeddingProvenance, StaleWhenTheEngineChangesOrTheStampIsOlder) {
    EXPECT_TRUE(EmbeddingProvenance::isStale("a", 5, "b", 1));
    EXPECT_FALSE(EmbeddingProvenance::isStale("a", 2, "a", 2));
    EXPECT_TRUE(EmbeddingProvenance::isStale("a", 1, "a", 2));
    EXPECT_FALSE(EmbeddingProvenance::isStale("a", 3, "a", 2));
}

} // namespace
