#include "app/library/LibraryViewModelMetadata.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"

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

} // namespace
} // namespace quillon::app
