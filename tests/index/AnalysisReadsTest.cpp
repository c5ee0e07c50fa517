#include "index/IndexTestSupport.h"
#include "index/db/Database.h"
#include "index/db/DatabaseError.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/media/DatabaseFrameAnalysis.h"
#include "index/tables/people/DatabaseEntities.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon::index {
namespace {

using core::AssetID;

// Whole-index reads of per-clip analysis that fill the library's session caches.
class AnalysisReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_shared<Database>(std::filesystem::path(), Database::Options{.inMemory = true});
        db->runMigrations();
        for (const auto* path : {"/vol/a/1.mov", "/vol/a/2.mov", "/vol/ab/3.mov", "/vol/b/4.mov"})
            DatabaseAssets(*db).upsert(testing::clip(path), std::chrono::system_clock::now());
    }
    std::shared_ptr<Database> db;
};

TEST_F(AnalysisReadsTest, TopJerseyPerClipIsMostFramesThenConfidenceThenLowestNumber) {
    db->exec("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) VALUES "
             // most frames wins over higher confidence
             "('/vol/a/1.mov', 7, 0.99, 3, 10), ('/vol/a/1.mov', 23, 0.50, 9, 11), "
             // equal frames: higher confidence
             "('/vol/a/2.mov', 4, 0.60, 5, 12), ('/vol/a/2.mov', 44, 0.80, 5, 13), "
             // equal frames and confidence: lower number
             "('/vol/ab/3.mov', 12, 0.70, 2, 14), ('/vol/ab/3.mov', 9, 0.70, 2, 15)");
    const auto top = DatabaseEntities(*db).topNumberedSubjectByAsset();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top.at(AssetID("/vol/a/1.mov")), (NumberedSubjectRow{23, 0.50, 9, core::unixTime(11)}));
    EXPECT_EQ(top.at(AssetID("/vol/a/2.mov")).number, 44);
    EXPECT_EQ(top.at(AssetID("/vol/ab/3.mov")).number, 9);
}

TEST_F(AnalysisReadsTest, FrameAnalysisAestheticsAndTimecodesOfTheClipsThatHaveThem) {
    db->exec("INSERT INTO frame_analysis (asset_id, framing, in_motion, body_count, median_body_area, "
             "detected_at) VALUES ('/vol/a/1.mov', 'wide', 1, 3, 0.25, 100.5)");
    EXPECT_EQ(DatabaseFrameAnalysis(*db).allFrameAnalysis(),
              (std::unordered_map<AssetID, FrameAnalysisRow>{
                  {AssetID("/vol/a/1.mov"), {"wide", true, 3, 0.25, core::unixTime(100.5)}}}));

    db->exec("UPDATE assets SET aesthetic_score = 0.8, aesthetic_is_utility = 1 WHERE id = '/vol/a/1.mov'");
    db->exec("UPDATE assets SET aesthetic_score = 0.3 WHERE id = '/vol/ab/3.mov'");
    db->exec("UPDATE assets SET aesthetic_score = 0.5, aesthetic_is_utility = 0 WHERE id = '/vol/b/4.mov'");
    const std::unordered_map<AssetID, sidecar::AestheticsObservation> all{
        {AssetID("/vol/a/1.mov"), {0.8, true}},
        {AssetID("/vol/ab/3.mov"), {0.3, false}},
        {AssetID("/vol/b/4.mov"), {0.5, false}}};
    DatabaseAssets assets(*db);
    EXPECT_EQ(assets.aestheticsByAsset(), all);
    // The prefix is plain text: "/vol/a" also takes "/vol/ab"; "%" is no wildcard.
    EXPECT_EQ(assets.aestheticsByAsset("/vol/a"),
              (std::unordered_map<AssetID, sidecar::AestheticsObservation>{
                  {AssetID("/vol/a/1.mov"), {0.8, true}}, {AssetID("/vol/ab/3.mov"), {0.3, false}}}));
    EXPECT_EQ(assets.aestheticsByAsset("/vol/a/"),
              (std::unordered_map<AssetID, sidecar::AestheticsObservation>{
                  {AssetID("/vol/a/1.mov"), {0.8, true}}}));
    EXPECT_TRUE(assets.aestheticsByAsset("/vol/%").empty());

    db->exec(
        "INSERT INTO tech_metadata (asset_id, tc_start_ms, updated_at) VALUES ('/vol/a/2.mov', 3600040, 1)");
    db->exec("INSERT INTO tech_metadata (asset_id, reel, updated_at) VALUES ('/vol/b/4.mov', 'R1', 1)");
    EXPECT_EQ(DatabaseMetadata(*db).allTimecodeStartMs(),
              (std::unordered_map<AssetID, std::int64_t>{{AssetID("/vol/a/2.mov"), 3600040}}));
}

TEST_F(AnalysisReadsTest, EachReadThrowsOnAClosedIndex) {
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"topNumberedSubjectByAsset", [&] { DatabaseEntities(*db).topNumberedSubjectByAsset(); }},
        {"allFrameAnalysis", [&] { DatabaseFrameAnalysis(*db).allFrameAnalysis(); }},
        {"aestheticsByAsset", [&] { DatabaseAssets(*db).aestheticsByAsset(); }},
        {"allTimecodeStartMs", [&] { DatabaseMetadata(*db).allTimecodeStartMs(); }},
    };
    db->close();
    for (const auto& [name, read] : reads)
        EXPECT_THROW(read(), DatabaseError) << name;
}

} // namespace
} // namespace quillon::index
