#include "app/library/LibraryViewModelPlayhead.h"

#include "FakePlayer.h"
#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelFilter.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <chrono>

namespace quillon::app {
namespace {

using namespace test;
using Kind = KeyFlash::Kind;

core::UnixTime at(double secondsSince1970) {
    return core::UnixTime(std::chrono::duration<double>(secondsSince1970));
}

sidecar::Marker marker(std::string id, std::int64_t tMs, double clock = 1000) {
    return sidecar::Marker(std::move(id), tMs, 0, "green", std::nullopt, std::nullopt, std::nullopt,
                           sidecar::LogSource::user, false, at(clock), at(clock));
}

// The volumes fixture with a fake player on the selected clip.
class LibraryViewModelPlayheadTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        defaults->setBool("Quillon.sidecar.emitXMP", true);
        model->mutableState().activePlayer = player;
    }

    void select(const AssetID& clip) { model->mutableState().selection = clip; }
    std::string flashText() const {
        return model->state().keyFlash ? model->state().keyFlash->value.text : "";
    }

    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
};

TEST(PlayheadTime, MillisecondsRoundHalfAwayAndNeverGoNegative) {
    const std::pair<double, std::int64_t> cases[] = {
        {1.2345, 1235}, {12.3456, 12346}, {0.0004, 0}, {0.0005, 1}, {2.9999, 3000}, {-0.2, 0}, {4.0025, 4003},
    };
    for (const auto& [seconds, ms] : cases)
        EXPECT_EQ(LibraryViewModelPlayhead::playheadMs(seconds), ms) << seconds;
}

TEST_F(LibraryViewModelPlayheadTest, AMarkerDroppedLandsInTheClipsOwnIndexAndMarksItsSidecar) {
    model->mutableState().markerAuthor = "  Ann Logger \n";
    select(member);
    player->seconds = 1.2345;
    ASSERT_TRUE(finished(model->playhead().dropMarkerAtPlayhead()));

    const auto stored = index::DatabaseMarkers(*own).markers(member);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].tMs, 1235);
    EXPECT_EQ(stored[0].author, "Ann Logger");
    EXPECT_EQ(stored[0].durationMs, 0);
    EXPECT_EQ(stored[0].color, "green");
    EXPECT_TRUE(index::DatabaseMarkers(*primary).markers(member).empty()) << "not in the primary index";

    // Listed from the index that holds the clip; the editor asked for; the flash shows the timecode.
    ASSERT_EQ(model->state().markersByAsset.at(member), stored);
    EXPECT_EQ(model->state().markersRevision, 1);
    EXPECT_EQ(model->state().pendingEditMarkerID, stored[0].id);
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::marker("0:01.235", core::MarkerColor::green));
    EXPECT_EQ(pendingSidecars().size(), 1u);
    EXPECT_TRUE(lastBreadcrumbsAre({"marker add @1235ms \u2014 B001.mov"}));

    // A second drop stores its marker but does not displace the pending editor.
    player->seconds = 0.5;
    ASSERT_TRUE(finished(model->playhead().dropMarkerAtPlayhead()));
    EXPECT_EQ(index::DatabaseMarkers(*own).markers(member).size(), 2u);
    EXPECT_EQ(model->state().pendingEditMarkerID, stored[0].id);
    EXPECT_EQ(model->state().markersRevision, 2);

    // No player, or one without a playable clip: nothing happens.
    player->playable = false;
    EXPECT_TRUE(finished(model->playhead().dropMarkerAtPlayhead()));
    EXPECT_EQ(index::DatabaseMarkers(*own).markers(member).size(), 2u);
}

TEST_F(LibraryViewModelPlayheadTest, DropsAndOutPointsWithoutAWritableIndexAreRefusedVisibly) {
    select(offline);
    player->seconds = 2.0;
    ASSERT_TRUE(finished(model->playhead().dropMarkerAtPlayhead()));
    EXPECT_TRUE(
        lastBreadcrumbsAre({"marker add @2000ms \u2014 C003.mov",
                            "marker add REFUSED (no writable index for its volume) \u2014 C003.mov"}));
    EXPECT_EQ(model->state().keyFlash->value.kind, Kind::blocked);
    EXPECT_EQ(flashText(), "Marker not saved \u2014 no writable index for this clip's volume");
    EXPECT_EQ(model->state().markersRevision, 0);
    EXPECT_FALSE(model->state().pendingEditMarkerID);
    EXPECT_EQ(pendingSidecars().size(), 0u);

    model->playhead().markSegmentInAtPlayhead();
    player->seconds = 3.0;
    ASSERT_TRUE(finished(model->playhead().markSegmentOutAtPlayhead()));
    EXPECT_TRUE(lastBreadcrumbsAre(
        {"segment in @2000ms \u2014 C003.mov", "segment add 2000\u20133000ms \u2014 C003.mov",
         "segment add REFUSED (no writable index for its volume) \u2014 C003.mov"}));
    EXPECT_EQ(flashText(), "Segment not saved \u2014 no writable index for this clip's volume");
    EXPECT_FALSE(model->state().pendingSegmentIn) << "the in point is spent";
    EXPECT_EQ(model->state().segmentsRevision, 0);
    EXPECT_EQ(pendingSidecars().size(), 0u);
}

TEST_F(LibraryViewModelPlayheadTest, SegmentInAndOutStoreTheOrderedSpan) {
    select(local);
    // Out with nothing pending, or with an in point on another clip, only hints.
    ASSERT_TRUE(finished(model->playhead().markSegmentOutAtPlayhead()));
    EXPECT_EQ(flashText(), "Press I first to set an in-point");
    select(member);
    model->playhead().markSegmentInAtPlayhead();
    select(local);
    ASSERT_TRUE(finished(model->playhead().markSegmentOutAtPlayhead()));
    EXPECT_EQ(flashText(), "Press I first to set an in-point");

    player->seconds = 4.0;
    model->playhead().markSegmentInAtPlayhead();
    EXPECT_EQ(model->state().pendingSegmentIn, (LibraryState::SegmentIn{local, 4000}));
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::line(Kind::segmentIn, "0:04.000"));

    // The same rounded millisecond: a hint, and the in point waits for a moved playhead.
    player->seconds = 4.0004;
    ASSERT_TRUE(finished(model->playhead().markSegmentOutAtPlayhead()));
    EXPECT_EQ(flashText(), "Zero-length segment \u2014 move the playhead, then press O");
    ASSERT_TRUE(model->state().pendingSegmentIn);

    player->seconds = 2.5;
    ASSERT_TRUE(finished(model->playhead().markSegmentOutAtPlayhead()));
    const auto stored = index::DatabaseSegments(*primary).segments(local);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].tInMs, 2500);
    EXPECT_EQ(stored[0].tOutMs, 4000);
    EXPECT_FALSE(model->state().pendingSegmentIn);
    EXPECT_EQ(model->state().segmentsByAsset.at(local), stored);
    EXPECT_EQ(model->state().segmentsRevision, 1);
    EXPECT_EQ(model->state().pendingEditSegmentID, stored[0].id);
    EXPECT_EQ(pendingSidecars().size(), 1u);

    // Deleting on a clip without a writable index says nothing and still reloads.
    ASSERT_TRUE(finished(model->playhead().deleteSegment(stored[0].id, offline)));
    EXPECT_EQ(model->state().segmentsRevision, 2);
    ASSERT_TRUE(finished(model->playhead().deleteSegment(stored[0].id, local)));
    EXPECT_TRUE(index::DatabaseSegments(*primary).segments(local).empty());
    EXPECT_TRUE(model->state().segmentsByAsset.at(local).empty());
}

TEST_F(LibraryViewModelPlayheadTest, MarkerEditsKeepTheIndexClockAndTheColourPreference) {
    select(local);
    index::DatabaseMarkers(*primary).addMarker(marker("aaaa0000-late", 800, 4.0e9), local); // clock in 2096
    index::DatabaseMarkers(*primary).addMarker(marker("bbbb0000-mine", 1200), local);
    ASSERT_TRUE(finished(model->playhead().refreshMarkers(local)));
    ASSERT_EQ(model->state().markersByAsset.at(local).size(), 2u);

    // A later clock in the index wins: the edit is refused and the list is not reloaded.
    auto edit = marker("aaaa0000-late", 900);
    edit.color = "red";
    ASSERT_TRUE(finished(model->playhead().updateMarker(edit, local)));
    EXPECT_EQ(flashText(), "Marker edit not saved \u2014 no writable index for this clip's volume");
    EXPECT_EQ(index::DatabaseMarkers(*primary).markers(local)[0].tMs, 800);
    EXPECT_EQ(model->state().lastUsedMarkerColor, core::MarkerColor::red) << "the colour is kept even so";
    EXPECT_EQ(model->state().markersRevision, 0);

    // Retiming below 0 stores 0 (an edit too: its green becomes the colour); a colour that names none
    // leaves the preference alone.
    ASSERT_TRUE(finished(model->playhead().retimeMarker("bbbb0000-mine", -500, local)));
    EXPECT_EQ(model->state().lastUsedMarkerColor, core::MarkerColor::green);
    EXPECT_TRUE(finished(model->playhead().retimeMarker("no-such-id", 10, local)));
    EXPECT_EQ(model->state().markersByAsset.at(local)[0].tMs, 0);
    EXPECT_EQ(model->state().markersRevision, 1);
    edit = model->state().markersByAsset.at(local)[0];
    edit.color = "teal";
    ASSERT_TRUE(finished(model->playhead().updateMarker(edit, local)));
    EXPECT_EQ(index::DatabaseMarkers(*primary).markers(local)[0].color, "teal");
    EXPECT_EQ(model->state().lastUsedMarkerColor, core::MarkerColor::green);

    // An id given in upper case deletes the stored marker.
    ASSERT_TRUE(finished(model->playhead().deleteMarker("BBBB0000-MINE", local)));
    EXPECT_EQ(model->state().markersByAsset.at(local).size(), 1u);
    EXPECT_EQ(model->state().markersRevision, 3);
}

TEST_F(LibraryViewModelPlayheadTest, NextMarkerTruncatesTheSectionKeysRoundAndFallBackToASeekStep) {
    select(local);
    for (const auto& [id, t] : std::vector<std::pair<std::string, std::int64_t>>{
             {"m1000", 1000}, {"m1600", 1600}, {"m3500", 3500}, {"m5000", 5000}})
        index::DatabaseMarkers(*primary).addMarker(marker(id, t), local);
    ASSERT_TRUE(finished(model->playhead().refreshMarkers(local)));

    struct Case {
        double from;
        double to;
    };
    // 1000 is not more than 500 ms ahead of 0.9 s; 1600 is exactly 500 ms ahead of 1.1 s; past the last
    // marker the jump wraps. At 2.9999 s the truncated 2999 ms reaches 3500 (rounding would skip it).
    for (const Case& c : {Case{0.9, 1.6}, Case{1.1, 3.5}, Case{4.6, 1.0}, Case{2.9999, 3.5}}) {
        player->seconds = c.from;
        model->playhead().jumpToNextMarker();
        EXPECT_DOUBLE_EQ(player->seconds, c.to) << c.from;
    }

    // Sections: a segment 2000-6000 and a marker at 4000 (4000 lies within the grace of 3.9 s).
    select(member);
    index::DatabaseMarkers(*own).addMarker(marker("n4000", 4000), member);
    const sidecar::Segment span("s1", 2000, 6000, "green", std::nullopt, std::nullopt, std::nullopt,
                                sidecar::LogSource::user, std::nullopt, std::nullopt, std::nullopt, false,
                                at(1000), at(1000));
    index::DatabaseSegments(*own).addSegment(span, member);
    ASSERT_TRUE(finished(model->playhead().refreshMarkers(member)));
    ASSERT_TRUE(finished(model->playhead().refreshSegments(member)));
    for (const auto& [forward, to] : {std::pair{true, 6.0}, std::pair{false, 2.0}}) {
        player->seconds = 3.9;
        model->playhead().seekToAdjacentSection(forward);
        EXPECT_DOUBLE_EQ(player->seconds, to) << forward;
    }
    // The section rule rounds: 3.7496 s is 3750 ms, so 4000 lies within the grace.
    player->seconds = 3.7496;
    model->playhead().seekToAdjacentSection(true);
    EXPECT_DOUBLE_EQ(player->seconds, 6.0);

    // Nothing beyond the playhead, a clip without markers or no selection: a step of seekSeconds.
    player->seconds = 5.9;
    model->playhead().seekToAdjacentSection(true);
    select(offline);
    model->playhead().seekToAdjacentSection(false);
    model->mutableState().selection.reset();
    model->playhead().seekToAdjacentSection(true);
    EXPECT_EQ(player->relativeSeeks, (std::vector<double>{10, -10, 10}));
    player->seconds = 0;
    model->playhead().jumpToNextMarker();
    EXPECT_EQ(player->seconds, 0) << "no selection, no jump";
}

TEST_F(LibraryViewModelPlayheadTest, SubjectMarkModeIsForPicturesOnly) {
    const auto tone = id(card / "Sub" / "tone.wav");
    ASSERT_TRUE(model->filter().filteredAssetIDSet().contains(tone));
    player->playing = true;
    select(tone);
    model->playhead().toggleSubjectMarkMode();
    EXPECT_FALSE(model->state().subjectMarkModeActive);
    EXPECT_TRUE(player->playing);

    select(local);
    model->playhead().toggleSubjectMarkMode();
    EXPECT_TRUE(model->state().subjectMarkModeActive);
    EXPECT_FALSE(player->playing) << "entering the mode pauses playback";
    model->playhead().toggleSubjectMarkMode();
    EXPECT_FALSE(model->state().subjectMarkModeActive);
}

} // namespace
} // namespace quillon::app
