#include "app/views/grid/GridHoverScrub.h"
#include "LibraryViewModelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::app {
namespace {

using core::AssetID;
using core::MediaKind;
using Filmstrip = GridHoverScrub::Filmstrip;
using Window = GridHoverScrub::ClipWindow;

TEST(GridHoverScrubGeometry, SpriteIndexMapsThePointerAndASubClipIntoTheStrip) {
    struct Case {
        double fraction;
        Filmstrip strip;
        std::optional<Window> window;
        int index;
    };
    const Filmstrip sixty{60, {160, 90}, 60.0};
    const std::vector<Case> cases{
        {0.0, {1, {160, 90}, 1.0}, std::nullopt, 0},
        {0.9999, {1, {160, 90}, 1.0}, std::nullopt, 0},
        {0.9999, {10, {160, 90}, 8.0}, std::nullopt, 9}, // the right edge reaches the last frame only
        {0.5, {10, {160, 90}, 8.0}, std::nullopt, 5},
        {0.5, sixty, Window{10000, 20000}, 15},           // (10 + 0.5 x 10) / 60 = 0.25 of the parent
        {0.0, sixty, Window{10000, 20000}, 10},
        {1.7, sixty, Window{10000, 20000}, 20},           // clamped to the window's end
        {0.3, {0, {160, 90}, 8.0}, std::nullopt, 0},      // no frames behaves as one
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridHoverScrub::spriteIndex(c.fraction, c.strip, c.window), c.index)
            << "fraction " << c.fraction << " frames " << c.strip.frameCount;
}

TEST(GridHoverScrubGeometry, PeekFrameAndTimeFollowTheLastPointerFraction) {
    const Filmstrip eight{16, {160, 90}, 8.0};
    EXPECT_EQ(GridHoverScrub::peekTMs(0.5, eight, std::nullopt), 4000);
    EXPECT_EQ(GridHoverScrub::peekTMs(0.5, Filmstrip{60, {160, 90}, 60.0}, Window{10000, 20000}), 15000);
    EXPECT_EQ(GridHoverScrub::peekTMs(0.5, std::nullopt, std::nullopt), std::nullopt) << "no filmstrip, no time";
    EXPECT_EQ(GridHoverScrub::peekFrameIndex(0.9999, eight), 15);
    EXPECT_EQ(GridHoverScrub::peekFrameIndex(0.7, Filmstrip{1, {160, 90}, 1.0}), 0);
    EXPECT_EQ(GridHoverScrub::peekFrameIndex(0.7, std::nullopt), 0);
}

TEST(GridHoverScrubGeometry, TheChosenSpriteFrameIsCentredAndCropped) {
    const Filmstrip strip{10, {160, 90}, 8.0};
    // An area of the frame's own aspect shows the frame whole.
    EXPECT_EQ(GridHoverScrub::spriteRect({160, 90}, strip, 3), QRectF(-480, 0, 1600, 90));
    // A portrait area: the frame is as tall as the area and cropped left and right around its centre.
    const QRectF portrait = GridHoverScrub::spriteRect({90, 160}, strip, 3);
    const double frameW = 160 * 160.0 / 90;
    EXPECT_DOUBLE_EQ(portrait.height(), 160);
    EXPECT_DOUBLE_EQ(portrait.width(), frameW * 10);
    EXPECT_NEAR(portrait.x() + 3 * frameW + frameW / 2, 45, 1e-9) << "frame 3's centre sits on the area's centre";
    // A wide area: as wide as the area, cropped top and bottom.
    const QRectF wide = GridHoverScrub::spriteRect({320, 90}, strip, 0);
    EXPECT_DOUBLE_EQ(wide.height(), 180);
    EXPECT_DOUBLE_EQ(wide.y(), -45);
}

// Records what the hover asks of the library and the media loaders.
struct Recorder {
    std::optional<AssetID> peeking;
    bool peekEnabled = true;
    std::vector<std::string> calls;
    std::vector<std::optional<std::int64_t>> peekTimes;
    bool offline = false;

    GridHoverScrub::Hooks hooks() {
        GridHoverScrub::Hooks h;
        h.isOffline = [this](const AssetID&) { return offline; };
        h.peekingAsset = [this] { return peeking; };
        h.beginPeek = [this](const AssetID& id, std::optional<std::int64_t> t) {
            calls.push_back("begin");
            peekTimes.push_back(t);
            if (peekEnabled) peeking = id;
        };
        h.updatePeek = [this](const AssetID&, std::optional<std::int64_t> t) {
            calls.push_back("update");
            peekTimes.push_back(t);
        };
        h.endPeek = [this](const AssetID&) {
            calls.push_back("end");
            peeking.reset();
        };
        h.loadFilmstrip = [this] { calls.push_back("loadFilmstrip"); };
        h.loadWaveform = [this] { calls.push_back("loadWaveform"); };
        h.beginAudition = [this](const AssetID&, double hint) { calls.push_back("audition " + std::to_string(int(hint))); };
        h.scrubAudition = [this](double t) { calls.push_back("scrub " + std::to_string(int(t * 100))); };
        h.endAudition = [this](const AssetID&) { calls.push_back("endAudition"); };
        h.recordPrecacheActivity = [this] { calls.push_back("activity"); };
        return h;
    }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

const QSizeF area{100, 60};

TEST(GridHoverScrubPointer, PeekBeginsAfterTheDwellAndUpdatesOncePerNewFrame) {
    Recorder rec;
    GridHoverScrub scrub(AssetID("/v/a.mov"), MediaKind::video, std::nullopt, rec.hooks());
    scrub.setThumbnailLoaded(true);
    scrub.setFilmstrip(Filmstrip{10, {160, 90}, 8.0});

    scrub.move({20, 5}, area);
    EXPECT_TRUE(scrub.isHovered());
    EXPECT_EQ(scrub.hoverFrameIndex(), 2);
    EXPECT_TRUE(scrub.dwellArmed());
    scrub.move({50, 5}, area); // the dwell is not re-armed; the peek begins where the pointer is then
    ASSERT_TRUE(test::pumpUntil([&] { return rec.count("begin") == 1; }, 2));
    EXPECT_EQ(rec.peekTimes.back(), 4000);

    scrub.move({52, 5}, area); // same frame (5): nothing sent
    scrub.move({58, 5}, area);
    EXPECT_EQ(rec.count("update"), 0);
    scrub.move({61, 5}, area); // frame 6: exactly one update
    scrub.move({63, 5}, area);
    EXPECT_EQ(rec.count("update"), 1);
    EXPECT_EQ(scrub.hoverFrameIndex(), 6);

    scrub.leave();
    EXPECT_FALSE(scrub.isHovered());
    EXPECT_EQ(scrub.hoverFrameIndex(), std::nullopt);
    EXPECT_EQ(rec.calls.back(), "end");
}

TEST(GridHoverScrubPointer, LeavingWithinTheDwellBeginsNoPeek) {
    Recorder rec;
    GridHoverScrub scrub(AssetID("/v/a.jpg"), MediaKind::image, std::nullopt, rec.hooks());
    scrub.move({20, 5}, area);
    scrub.leave();
    test::pumpUntil([] { return false; }, GridHoverScrub::dwellMs * 2 / 1000.0);
    EXPECT_EQ(rec.count("begin"), 0);
    EXPECT_FALSE(scrub.dwellArmed());
    EXPECT_EQ(scrub.hoverFrameIndex(), std::nullopt) << "a still never scrubs";
}

TEST(GridHoverScrubPointer, WithPeeksSwitchedOffEachDwellFiresAndTheNextMoveArmsAnother) {
    Recorder rec;
    rec.peekEnabled = false; // the library ignores the begin
    GridHoverScrub scrub(AssetID("/v/a.jpg"), MediaKind::image, std::nullopt, rec.hooks());
    scrub.move({20, 5}, area);
    ASSERT_TRUE(test::pumpUntil([&] { return rec.count("begin") == 1; }, 2));
    EXPECT_FALSE(scrub.dwellArmed());
    scrub.move({30, 5}, area);
    EXPECT_TRUE(scrub.dwellArmed());
    ASSERT_TRUE(test::pumpUntil([&] { return rec.count("begin") == 2; }, 2));
    EXPECT_EQ(rec.count("update"), 0);
}

TEST(GridHoverScrubPointer, AVideoLoadsItsFilmstripOnlyAfterItsThumbnailAndOnlyOnce) {
    Recorder rec;
    GridHoverScrub scrub(AssetID("/v/a.mov"), MediaKind::video, std::nullopt, rec.hooks());
    scrub.move({20, 5}, area);
    EXPECT_EQ(rec.count("loadFilmstrip"), 0) << "no filmstrip before the thumbnail";
    scrub.setThumbnailLoaded(true);
    scrub.move({30, 5}, area);
    EXPECT_EQ(rec.count("loadFilmstrip"), 1);
    scrub.setFilmstripLoading(true);
    scrub.move({40, 5}, area);
    EXPECT_EQ(rec.count("loadFilmstrip"), 1) << "a load in flight is not started again";
    EXPECT_EQ(scrub.hoverFrameIndex(), std::nullopt);
    scrub.setFilmstrip(Filmstrip{4, {160, 90}, 2.0});
    int changes = 0;
    QObject::connect(&scrub, &GridHoverScrub::changed, [&] { ++changes; });
    scrub.move({99.99, 5}, area);
    scrub.move({99, 5}, area);
    EXPECT_EQ(scrub.hoverFrameIndex(), 3);
    EXPECT_EQ(changes, 1) << "moving within one frame changes nothing drawn";
}

TEST(GridHoverScrubPointer, AudioAuditionsAndOfflineClipsOnlyTakeTheHover) {
    Recorder rec;
    GridHoverScrub audio(AssetID("/v/t.wav"), MediaKind::audio, std::nullopt, rec.hooks());
    audio.move({50, 5}, area);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"loadWaveform", "audition 0", "scrub 50", "activity"}));
    EXPECT_EQ(audio.hoverFraction(), 0.5);
    audio.setWaveform(12.0);
    rec.calls.clear();
    audio.move({150, 5}, area); // beyond the right edge: 0.9999
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"audition 12", "scrub 99", "activity"}));
    audio.leave();
    EXPECT_EQ(audio.hoverFraction(), std::nullopt);
    EXPECT_EQ(rec.count("endAudition"), 1);
    EXPECT_EQ(rec.count("begin"), 0) << "audio never peeks";

    Recorder off;
    off.offline = true;
    GridHoverScrub video(AssetID("/v/a.mov"), MediaKind::video, std::nullopt, off.hooks());
    video.setThumbnailLoaded(true);
    video.setFilmstrip(Filmstrip{10, {160, 90}, 8.0});
    video.move({50, 5}, area);
    EXPECT_TRUE(video.isHovered());
    EXPECT_EQ(video.hoverFrameIndex(), std::nullopt);
    EXPECT_FALSE(video.dwellArmed());
    EXPECT_TRUE(off.calls.empty());
}

TEST(GridHoverScrubPointer, ThePictureAreaShowsTheScrubFrameOnlyWhileHoveringALoadedStrip) {
    using Content = GridHoverScrub::Content;
    Recorder rec;
    GridHoverScrub video(AssetID("/v/a.mov"), MediaKind::video, std::nullopt, rec.hooks());
    const GridHoverScrub::Loaded all{true, true, false, false};
    EXPECT_EQ(video.content(all), Content::thumbnail);
    video.setThumbnailLoaded(true);
    video.setFilmstrip(Filmstrip{10, {160, 90}, 8.0});
    video.move({50, 5}, area);
    EXPECT_EQ(video.content(all), Content::scrubFrame);
    video.leave();
    EXPECT_EQ(video.content(all), Content::thumbnail);
    EXPECT_EQ(video.content({}), Content::placeholder);

    GridHoverScrub sub(AssetID("/v/a.mov#v=1"), MediaKind::video, Window{1000, 2000}, rec.hooks());
    EXPECT_EQ(sub.content(all), Content::subClipPoster);
    GridHoverScrub audio(AssetID("/v/t.wav"), MediaKind::audio, std::nullopt, rec.hooks());
    EXPECT_EQ(audio.content({false, false, false, true}), Content::waveformLoading);
    EXPECT_EQ(audio.content({true, false, true, false}), Content::waveform);
    EXPECT_EQ(GridHoverScrub::placeholderSymbol(MediaKind::rawImage), "camera.aperture");
}

} // namespace
} // namespace quillon::app
