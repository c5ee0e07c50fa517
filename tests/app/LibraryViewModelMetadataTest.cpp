#include "app/library/LibraryViewModelMetadata.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "support/TempDir.h"

#include <fmt/format.h>

namespace quillon::app {
namespace {

using namespace test;
namespace fs = std::filesystem;
using namespace std::chrono;
using core::AssetID;
using core::MediaKind;
using Property = LibraryViewModel::Property;

core::MediaAsset clip(const std::string& path, MediaKind kind, std::int64_t size = 100,
                      system_clock::duration mtime = seconds(1700000000)) {
    return core::MediaAsset(AssetID(path), path, kind, size, {}, system_clock::time_point(mtime));
}

core::VideoMetadata video(std::int64_t width) {
    core::VideoMetadata metadata;
    metadata.durationMs = 1000;
    metadata.width = width;
    metadata.height = 36;
    metadata.trackCount = 1;
    return metadata;
}

core::ImageMetadata image(std::int64_t width) {
    core::ImageMetadata metadata;
    metadata.width = width;
    metadata.height = 36;
    return metadata;
}

TEST(LibraryViewModelMetadataDecodeTest, EachKindDecodesItsOwnRecordAndSkipsTheRest) {
    const std::vector<core::MediaAsset> assets{
        clip("/v/a.mov", MediaKind::video),    clip("/v/b.jpg", MediaKind::image),
        clip("/v/c.dng", MediaKind::rawImage), clip("/v/d.wav", MediaKind::audio),
        clip("/v/e.mov", MediaKind::video),    clip("/v/f.mov", MediaKind::video),
        clip("/v/g.jpg", MediaKind::image),
    };
    const std::unordered_map<AssetID, std::string> rows{
        {AssetID("/v/a.mov"), video(64).encode()},
        {AssetID("/v/b.jpg"), image(10).encode()},
        {AssetID("/v/c.dng"), image(20).encode()},
        {AssetID("/v/d.wav"), video(1).encode()}, // audio is never decoded
        {AssetID("/v/e.mov"), "{broken"},
        {AssetID("/v/g.jpg"), R"({"height":3})"}, // no width
    };
    const auto decoded = LibraryViewModelMetadata::decodeBasicMetadata(assets, rows);
    EXPECT_EQ(decoded.video,
              (std::unordered_map<AssetID, core::VideoMetadata>{{AssetID("/v/a.mov"), video(64)}}));
    EXPECT_EQ(decoded.image, (std::unordered_map<AssetID, core::ImageMetadata>{
                                 {AssetID("/v/b.jpg"), image(10)}, {AssetID("/v/c.dng"), image(20)}}));
}

TEST(LibraryViewModelMetadataDecodeTest, OnlyClipsMissingMetadataOfTheirKindAreSubmitted) {
    const std::vector<core::MediaAsset> assets{
        clip("/v/a.mov", MediaKind::video, 5, milliseconds(1700000000999)),
        clip("/v/b.mov", MediaKind::video),
        clip("/v/c.dng", MediaKind::rawImage, 7, milliseconds(-1500)),
        clip("/v/d.jpg", MediaKind::image),
        clip("/v/e.wav", MediaKind::audio),
        clip("/v/f.xml", MediaKind::sidecar),
    };
    const std::unordered_map<AssetID, core::VideoMetadata> videos{{AssetID("/v/b.mov"), video(1)},
                                                                  {AssetID("/v/d.jpg"), video(1)}};
    const std::unordered_map<AssetID, core::ImageMetadata> images{{AssetID("/v/b.mov"), image(1)}};
    using core::PrecacheArtifactKind, core::PrecacheTier;
    EXPECT_EQ(LibraryViewModelMetadata::missingMetadataSubmissions(assets, videos, images),
              (std::vector<core::PrecacheSubmission>{
                  {"/v/a.mov", PrecacheArtifactKind::metadata, PrecacheTier::background, {5, 1700000000}},
                  {"/v/c.dng", PrecacheArtifactKind::metadata, PrecacheTier::background, {7, -1}},
                  {"/v/d.jpg", PrecacheArtifactKind::metadata, PrecacheTier::background, {100, 1700000000}},
              }))
        << "mtime is truncated toward zero; a video's metadata does not count for an image";
}

class LibraryViewModelMetadataTest : public LibraryViewModelFixture {
protected:
    void run(const std::function<void()>& work) {
        ASSERT_TRUE(finished(model->tasks().start("metadata", [work](std::stop_token) { work(); })));
    }
};

TEST_F(LibraryViewModelMetadataTest, ValuesInMemoryWinOverTheIndexAndAStaleLoadGetsNothing) {
    auto db = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    db->runMigrations();
    const std::vector<core::MediaAsset> assets{clip("/v/a.mov", MediaKind::video),
                                               clip("/v/b.mov", MediaKind::video),
                                               clip("/v/c.jpg", MediaKind::image)};
    const auto now = system_clock::now();
    for (const auto& asset : assets)
        index::DatabaseAssets(*db).upsert(asset, now);
    db->exec(fmt::format("UPDATE assets SET basic_json = '{}' WHERE id != '/v/c.jpg'", video(99).encode()));
    db->exec(fmt::format("UPDATE assets SET basic_json = '{}' WHERE id = '/v/c.jpg'", image(7).encode()));

    const auto generation = model->advanceLoadGeneration();
    model->setAssets(assets);
    model->mutableState().videoMetadataByAsset = {{AssetID("/v/a.mov"), video(64)}};
    run([&] { model->metadata().hydrateBasicMetadata(db, generation); });
    const auto& state = model->state();
    EXPECT_EQ(state.videoMetadataByAsset,
              (std::unordered_map<AssetID, core::VideoMetadata>{{AssetID("/v/a.mov"), video(64)},
                                                                {AssetID("/v/b.mov"), video(99)}}));
    EXPECT_EQ(state.imageMetadataByAsset,
              (std::unordered_map<AssetID, core::ImageMetadata>{{AssetID("/v/c.jpg"), image(7)}}));

    model->mutableState().videoMetadataByAsset.clear();
    model->advanceLoadGeneration();
    run([&] { model->metadata().hydrateBasicMetadata(db, generation); });
    EXPECT_TRUE(state.videoMetadataByAsset.empty()) << "the older load's index fills nothing";
}

TEST_F(LibraryViewModelMetadataTest, FullHydrationSubmitsOneBatchUnderTheCurrentTokenOrNothingAtAll) {
    model->advanceLoadGeneration();
    model->advanceLoadGeneration();
    model->mutableState().precacheGeneration = 5;
    model->setAssets({clip("/v/a.mov", MediaKind::video), clip("/v/b.wav", MediaKind::audio)});
    model->mutableState().videoMetadataByAsset = {{AssetID("/v/a.mov"), video(1)}};
    int activityChanges = 0;
    QObject::connect(model.get(), &LibraryViewModel::changed, model.get(), [&](Property property) {
        if (property == Property::activities) ++activityChanges;
    });

    run([&] { model->metadata().hydrateAllMetadata(); });
    EXPECT_EQ(activityChanges, 0) << "nothing missing: not even a momentary activity";
    EXPECT_TRUE(model->precache().queued().empty());

    model->mutableState().videoMetadataByAsset.clear();
    run([&] { model->metadata().hydrateAllMetadata(); });
    EXPECT_EQ(activityChanges, 2) << "registered before the submission, finished after";
    EXPECT_TRUE(model->activity().activities().empty());
    const auto queued = model->precache().queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.front().submission.url, "/v/a.mov");
    EXPECT_EQ(queued.front().generation, 2097151u);
}

using Size = std::pair<std::int64_t, std::int64_t>;

TEST(LibraryViewModelMetadataProbeTest, VideoProbeReadsTheHeadersOfARealClip) {
    quillon::test::TempDir dir;
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -f lavfi -i sine=frequency=440 -t 1 -c:v mpeg4 -c:a aac "
           "-color_primaries bt709 -color_trc bt709 -colorspace bt709 -metadata creation_time=2024-07-01T18:30:05Z "
           "-metadata make=Maker -metadata model=Cam1 -movflags +write_colr+use_metadata_tags",
           dir / "plain.mov");
    ffmpeg("-i '" + (dir / "plain.mov").string() +
               "' -c copy -metadata:s:v:0 rotate=90 -metadata creation_time=2024-07-01T18:30:05Z "
               "-movflags +write_colr+use_metadata_tags",
           dir / "turned.mov");
    ffmpeg("-f lavfi -i sine=frequency=440 -t 1", dir / "tone.wav");

    const auto turned = LibraryViewModelMetadata::probeVideo(dir / "turned.mov");
    ASSERT_TRUE(turned);
    EXPECT_EQ(Size(turned->width, turned->height), Size(36, 64))
        << "a quarter turn shows the picture upright";
    EXPECT_GE(turned->durationMs, 1000);
    EXPECT_LT(turned->durationMs, 1100);
    EXPECT_EQ(turned->fps, 25.0);
    EXPECT_EQ(turned->codec, "mp4v");
    EXPECT_EQ(turned->colorSpace, "bt709");
    EXPECT_EQ(turned->trackCount, 1);
    EXPECT_EQ(turned->audioTrackCount, 1);
    EXPECT_EQ(turned->recordedDate, system_clock::time_point(seconds(1719858605)));
    EXPECT_EQ(turned->cameraMake, "Maker");
    EXPECT_EQ(turned->cameraModel, "Cam1");
    const auto plain = LibraryViewModelMetadata::probeVideo(dir / "plain.mov");
    ASSERT_TRUE(plain);
    EXPECT_EQ(Size(plain->width, plain->height), Size(64, 36));

    const auto tone = LibraryViewModelMetadata::probeVideo(dir / "tone.wav");
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->durationMs, 1000);
    EXPECT_EQ(Size(tone->width, tone->height), Size(0, 0));
    EXPECT_EQ(tone->trackCount, 0);
    EXPECT_EQ(tone->audioTrackCount, std::nullopt) << "a file without pictures gives its duration alone";

    writeFile(dir / "broken.mov", "not a movie");
    EXPECT_EQ(LibraryViewModelMetadata::probeVideo(dir / "broken.mov"), std::nullopt);
    EXPECT_EQ(LibraryViewModelMetadata::probeVideo(dir / "missing.mov"), std::nullopt);
}

TEST(LibraryViewModelMetadataProbeTest, ImageProbeGivesThePixelSizeOrNothing) {
    quillon::test::TempDir dir;
    ffmpeg("-f lavfi -i testsrc=size=64x36 -frames:v 1", dir / "still.jpg");
    ffmpeg("-f lavfi -i testsrc=size=30x20 -frames:v 1", dir / "still.png");
    writeFile(dir / "broken.jpg", "not a picture");
    EXPECT_EQ(LibraryViewModelMetadata::probeImage(dir / "still.jpg"), image(64));
    const auto png = LibraryViewModelMetadata::probeImage(dir / "still.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(Size(png->width, png->height), Size(30, 20));
    EXPECT_EQ(LibraryViewModelMetadata::probeImage(dir / "broken.jpg"), std::nullopt);
    EXPECT_EQ(LibraryViewModelMetadata::probeImage(dir / "missing.jpg"), std::nullopt);
}

TEST(LibraryViewModelMetadataProbeTest, CameraExposureTakesOnlyTheMissingSlateValuesFromTheFileName) {
    quillon::test::TempDir dir;
    const auto sidecar = [](const std::string& items) {
        return "<NonRealTimeMeta><Device manufacturer=\"Maker\"/>" + items + "</NonRealTimeMeta>";
    };
    using S = std::optional<std::string>;
    struct Case {
        std::string clip;
        std::optional<std::string> sidecarItems;
        std::tuple<S, S, S, S> expected; // scene, shot, take, reel
    };
    const std::vector<Case> cases{
        {"SC9_SH8_TK7.mov", R"(<Item name="Scene" value="12"/>)", {"12", "8", "7", std::nullopt}},
        {"SC9_SH8_TK7_R4.mov",
         R"(<Item name="Scene" value="1"/><Item name="Shot" value="2"/><Item name="Take" value="3"/>)",
         {"1", "2", "3", std::nullopt}},
        {"SC9_T2.mov", R"(<Item name="Reel" value="A001"/>)", {"9", std::nullopt, "2", "A001"}},
        {"SC5A_SH2_TK1.mov", std::nullopt, {"5A", "2", "1", std::nullopt}},
        {"plain.mov", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto clip = dir / c.clip;
        writeFile(clip, "");
        if (c.sidecarItems) writeFile(dir / (clip.stem().string() + "M01.XML"), sidecar(*c.sidecarItems));
        const auto exposure = LibraryViewModelMetadata::probeCameraExposure(clip);
        EXPECT_EQ(std::tuple(exposure.scene, exposure.shot, exposure.take, exposure.reel), c.expected) << c.clip;
        EXPECT_EQ(exposure.vendor, c.sidecarItems ? S("Maker") : std::nullopt) << c.clip;
    }
}

TEST(LibraryViewModelMetadataProbeTest, GateSummaryListsFourGroupsLargestFirst) {
    using core::LogFormat;
    using Source = core::ResolvedPerceptionFormat::Source;
    const auto clips = [](std::vector<std::tuple<std::optional<LogFormat>, Source, int>> groups) {
        std::vector<core::LogFormatGate::ClipResolution> out;
        for (const auto& [format, source, count] : groups)
            for (int i = 0; i < count; ++i) {
                core::LogFormatGate::ClipResolution clip;
                clip.id = AssetID("/v/" + std::to_string(out.size()));
                clip.resolution.format = format;
                clip.resolution.source = source;
                out.push_back(clip);
            }
        return out;
    };
    const std::vector<std::tuple<std::optional<LogFormat>, Source, int>> four{
        {LogFormat::clog3, Source::heuristic, 2},
        {LogFormat::rec709, Source::assumed, 1},
        {LogFormat::slog3, Source::metadata, 5},
        {std::nullopt, Source::undetermined, 3},
    };
    EXPECT_EQ(LibraryViewModelMetadata::gateDetectedSummary(clips(four)),
              "Detected: 5 S-Log3 (metadata) \u00b7 3 display-ready (undetermined) \u00b7 2 C-Log3 (heuristic) "
              "\u00b7 1 display-ready (assumed)");
    auto five = four;
    five.emplace_back(LogFormat::appleLog, Source::manualOverride, 1);
    EXPECT_EQ(LibraryViewModelMetadata::gateDetectedSummary(clips(five)),
              "Detected: 5 S-Log3 (metadata) \u00b7 3 display-ready (undetermined) \u00b7 2 C-Log3 (heuristic) "
              "\u00b7 1 Apple Log (override) \u00b7 \u2026");
    EXPECT_EQ(LibraryViewModelMetadata::gateDetectedSummary({}), "");
}

} // namespace
} // namespace quillon::app
