#include "core/timeline/SegmentBoundaryDrag.h"

#include <gtest/gtest.h>

using namespace quillon::core;

namespace {

using Drag = SegmentBoundaryDrag;
using Edge = Drag::Edge;
using Update = Drag::Session::Update;

TEST(SegmentBoundaryDrag, AdjacentBoundariesShareOneHandle) {
    const std::vector<Drag::Segment> segments{
        {"B", 5000, 9000}, {"A", 0, 5000}, {"Z", 3000, 3000}, {"R", 4000, 2000}};
    const auto handles = Drag::handles(segments);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[0], (Drag::Handle{0, {{"A", true}}}));
    EXPECT_EQ(handles[1], (Drag::Handle{5000, {{"B", true}, {"A", false}}}))
        << "edges keep the segments' order";
    EXPECT_EQ(handles[2], (Drag::Handle{9000, {{"B", false}}}));
    EXPECT_TRUE(handles[1].hasIn() && handles[1].hasOut());
    EXPECT_FALSE(handles[2].hasIn());
    EXPECT_EQ(handles[1].id(), 5000);
    EXPECT_TRUE(Drag::handles({{"Z", 3000, 3000}}).empty());
}

TEST(SegmentBoundaryDrag, SharedHandleMovesBothBoundariesWithinTheirRoom) {
    const std::vector<Drag::Segment> segments{{"A", 0, 5000}, {"B", 5000, 9000}};
    const auto handles = Drag::handles(segments);
    auto session = Drag::Session::begin(handles[1], segments, 10000);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->clampLower, 1);
    EXPECT_EQ(session->clampUpper, 8999);
    EXPECT_EQ(session->grabMs, 5000);
    EXPECT_EQ(session->resolved(-50), 1);
    EXPECT_EQ(session->updates(12000), (std::vector<Update>{{"A", false, 8999}, {"B", true, 8999}}));
    EXPECT_EQ(session->updates(5000), (std::vector<Update>{{"A", false, 5000}, {"B", true, 5000}}))
        << "ending where it started still updates";
    session->cancel();
    EXPECT_TRUE(session->updates(7000).empty());
    EXPECT_TRUE(session->isCancelled);
}

TEST(SegmentBoundaryDrag, OnlyTheNamedSegmentsBoundTheDrag) {
    const std::vector<Drag::Segment> lone{{"S", 2000, 6000}};
    const auto in = Drag::Session::begin({2000, {{"S", true}}}, lone, 10000);
    EXPECT_EQ(std::pair(in->clampLower, in->clampUpper), std::pair(std::int64_t{0}, std::int64_t{5999}));
    const auto out = Drag::Session::begin({6000, {{"S", false}}}, lone, 10000);
    EXPECT_EQ(std::pair(out->clampLower, out->clampUpper),
              std::pair(std::int64_t{2001}, std::int64_t{10000}));

    const std::vector<Drag::Segment> apart{{"A", 0, 4000}, {"B", 6000, 9000}};
    const auto past = Drag::Session::begin({4000, {{"A", false}}}, apart, 10000);
    EXPECT_EQ(past->clampUpper, 10000) << "may travel past B's in-point";

    EXPECT_FALSE(Drag::Session::begin({4000, {{"A", false}}}, apart, 0));
    EXPECT_FALSE(Drag::Session::begin({4000, {}}, apart, 10000));
    EXPECT_FALSE(Drag::Session::begin({4000, {{"gone", false}}}, apart, 10000));
    // A stale list: the out-handle's segment starts at 5000 in a 4000 ms clip.
    EXPECT_FALSE(Drag::Session::begin({6000, {{"S", false}}}, {{"S", 5000, 6000}}, 4000));
    // Two 1 ms segments sharing a handle leave it exactly one place to be: a drag still starts.
    const std::vector<Drag::Segment> tight{{"A", 9, 10}, {"B", 10, 11}};
    const auto point = Drag::Session::begin({10, {{"A", false}, {"B", true}}}, tight, 100);
    ASSERT_TRUE(point);
    EXPECT_EQ(std::pair(point->clampLower, point->clampUpper), std::pair(std::int64_t{10}, std::int64_t{10}));
}

TEST(SegmentBoundaryDrag, SnapCandidatesAndCancelZone) {
    EXPECT_EQ(Drag::snapCandidates({0, 5000, 5000, 9000, 0}, 5000), (std::vector<std::int64_t>{0, 9000, 0}));
    EXPECT_TRUE(Drag::isOutsideCancelZone(64.5, 40, 24));
    EXPECT_TRUE(Drag::isOutsideCancelZone(-24.5, 40, 24));
    EXPECT_FALSE(Drag::isOutsideCancelZone(64, 40, 24));
    EXPECT_FALSE(Drag::isOutsideCancelZone(-24, 40, 24));
}

} // namespace
