#include "core/common/FlowLayoutMeasurement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon::core;
using Placement = FlowLayoutMeasurement::Placement;

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

TEST(FlowLayoutMeasurement, WrapsAnItemThatDoesNotFitTheRow) {
    const std::vector<Size> sizes{{40, 10}, {40, 20}, {40, 10}};
    const auto wrapped = FlowLayoutMeasurement::layout(sizes, 90, 8);
    EXPECT_EQ(wrapped.placements, (std::vector<Placement>{{{0, 0}, {40, 10}}, {{48, 0}, {40, 20}}, {{0, 28}, {40, 10}}}));
    EXPECT_EQ(wrapped.total, (Size{90, 38}));

    const auto oneRow = FlowLayoutMeasurement::layout(sizes, kInfinity, 8);
    EXPECT_EQ(oneRow.placements.back().origin, (Point{96, 0}));
    EXPECT_EQ(oneRow.total, (Size{144, 20}));
}

TEST(FlowLayoutMeasurement, AnOversizedItemStaysAtTheStartOfItsRow) {
    const auto result = FlowLayoutMeasurement::layout({{200, 10}, {200, 12}, {5, 3}}, 100, 4);
    EXPECT_EQ(result.placements[0].origin, (Point{0, 0}));
    EXPECT_EQ(result.placements[1].origin, (Point{0, 14}));
    EXPECT_EQ(result.placements[2].origin, (Point{0, 30}));
    EXPECT_EQ(result.total, (Size{100, 33}));
    const auto exact = FlowLayoutMeasurement::layout({{50, 10}, {42, 10}}, 100, 8);
    EXPECT_EQ(exact.placements[1].origin, (Point{58, 0})) << "an item ending exactly at maxWidth fits";
}

TEST(FlowLayoutMeasurement, EmptyListHasNoHeight) {
    const auto result = FlowLayoutMeasurement::layout({}, 90, 8);
    EXPECT_TRUE(result.placements.empty());
    EXPECT_EQ(result.total, (Size{90, 0}));
    EXPECT_EQ(FlowLayoutMeasurement::layout({}, kInfinity, 8).total, (Size{0, 0}));
}

} // namespace
