#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseConsolidation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace quillon::index {
namespace {

using testing::clip;
using testing::TempDir;

class ConsolidationFixture : public ::testing::Test {
protected:
    std::unique_ptr<Database> open(const std::filesystem::path& path, const std::vector<std::string>& clips) {
        auto db = std::make_unique<Database>(path, Database::Options{});
        db->runMigrations();
        for (const auto& c : clips)
            DatabaseAssets(*db).upsert(clip(c), std::chrono::system_clock::now());
        return db;
    }
    static std::int64_t count(Database& db, const std::string& sql) { return db.queryInt(sql).value_or(-1); }

    TempDir dir;
};

TEST(ConsolidationPattern, EscapesWildcardsAndEndsWithOneSlash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/Volumes/A", "/Volumes/A/%"},
        {"/Volumes/A/", "/Volumes/A/%"},
        {"/v/a_b%c", "/v/a\\_b\\%c/%"},
        {"/v/back\\slash", "/v/back\\\\slash/%"},
    };
    for (const auto& [prefix, pattern] : cases)
        EXPECT_EQ(DatabaseConsolidation::consolidationPattern(prefix), pattern) << prefix;
}

// Rows of id-keyed tables whose ids collide with unrelated rows of the unified index are still
// copied (under fresh ids); a row equal to one the index already has for that clip is not.
TEST_F(ConsolidationFixture, IdCollisionsAreKeptAndRerunAddsNothing) {
    const std::vector<std::string> clips{"/vol/a.mov", "/vol/b.mov"};
    auto unified = open(dir / "unified.db", clips);
    auto source = open(dir / "source.db", clips);
    unified->exec(
        "INSERT INTO faces (id, asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, confidence) "
        "VALUES (1, '/vol/a.mov', 'c1', 10, 0, 0, 1, 1, 0.9)");
    unified->exec("INSERT INTO transcripts (id, asset_id, language, model, start_ms, end_ms, text) "
                  "VALUES (1, '/vol/a.mov', 'en', 'm', 0, 100, 'hello unified')");
    unified->exec("INSERT INTO ocr_text (id, asset_id, t_ms, text, confidence, detected_at) "
                  "VALUES (1, '/vol/a.mov', 0, 'EXIT', 0.8, 5)");
    // Same ids, unrelated rows of another clip.
    source->exec(
        "INSERT INTO faces (id, asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, confidence) "
        "VALUES (1, '/vol/b.mov', 'c2', 20, 0, 0, 1, 1, 0.7)");
    source->exec("INSERT INTO transcripts (id, asset_id, language, model, start_ms, end_ms, text) "
                 "VALUES (1, '/vol/b.mov', 'en', 'm', 0, 100, 'zebra crossing')");
    source->exec("INSERT INTO ocr_text (id, asset_id, t_ms, text, confidence, detected_at) "
                 "VALUES (1, '/vol/b.mov', 0, 'ENTRANCE', 0.8, 5)");
    // Equal to the unified index's rows under other ids: duplicates, not new rows.
    source->exec(
        "INSERT INTO faces (id, asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, confidence) "
        "VALUES (7, '/vol/a.mov', 'c1', 10, 0, 0, 1, 1, 0.9)");
    source->exec("INSERT INTO transcripts (id, asset_id, language, model, start_ms, end_ms, text) "
                 "VALUES (7, '/vol/a.mov', 'en', 'm', 0, 100, 'hello unified')");
    source->exec("INSERT INTO ocr_text (id, asset_id, t_ms, text, confidence, detected_at) "
                 "VALUES (7, '/vol/a.mov', 0, 'EXIT', 0.8, 5)");
    source->close();

    const auto first = DatabaseConsolidation(*unified).consolidateMetadata({dir / "source.db"}, "/vol");
    EXPECT_EQ(first.sources, 1);
    EXPECT_EQ(first.rows, 3 + 2); // three copied rows, two asset rows filled
    for (const std::string table : {"faces", "transcripts", "ocr_text"}) {
        EXPECT_EQ(unified->tableCount(table), 2) << table;
        EXPECT_EQ(count(*unified, "SELECT COUNT(*) FROM " + table + " WHERE asset_id = '/vol/b.mov'"), 1)
            << table;
    }
    EXPECT_EQ(count(*unified, "SELECT COUNT(*) FROM faces WHERE cluster_id = 'c2'"), 1);
    // The copied rows reach the full-text tables through the insert triggers.
    EXPECT_EQ(count(*unified, "SELECT COUNT(*) FROM transcripts_fts WHERE transcripts_fts MATCH 'zebra'"), 1);
    EXPECT_EQ(count(*unified, "SELECT COUNT(*) FROM ocr_text_fts WHERE ocr_text_fts MATCH 'ENTRANCE'"), 1);

    const auto second = DatabaseConsolidation(*unified).consolidateMetadata({dir / "source.db"}, "/vol");
    EXPECT_EQ(second.sources, 1);
    EXPECT_EQ(second.rows, 2); // only the fill's matched asset rows
    for (const std::string table : {"faces", "transcripts", "ocr_text"})
        EXPECT_EQ(unified->tableCount(table), 2) << table;
}

TEST_F(ConsolidationFixture, UnifiedValuesWinAndGapsAreFilled) {
    auto unified = open(dir / "unified.db", {"/vol/a.mov"});
    auto source = open(dir / "source.db", {"/vol/a.mov"});
    unified->exec("UPDATE assets SET title = 'mine'");
    source->exec("UPDATE assets SET title = 'theirs', rating = 4");
    unified->exec(
        "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/vol/a.mov', 'beach', 'ai', 1)");
    source->exec(
        "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/vol/a.mov', 'beach', 'ai', 2)");
    source->exec(
        "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/vol/a.mov', 'sea', 'ai', 2)");
    source->close();

    const auto result = DatabaseConsolidation(*unified).consolidateMetadata({dir / "source.db"}, "/vol/");
    EXPECT_EQ(result.sources, 1);
    EXPECT_EQ(result.rows, 1 + 1);
    EXPECT_EQ(unified->queryString("SELECT title FROM assets"), "mine");
    EXPECT_EQ(unified->queryInt("SELECT rating FROM assets"), 4);
    EXPECT_EQ(unified->queryInt("SELECT applied_at FROM tags WHERE tag = 'beach'"), 1);
    EXPECT_EQ(unified->tableCount("tags"), 2);
}

TEST_F(ConsolidationFixture, PrefixMatchesLiterallyAndNotSiblings) {
    const std::vector<std::string> clips{"/v/a_b/x.mov", "/v/axb/y.mov", "/v/a_bc/z.mov"};
    auto unified = open(dir / "unified.db", clips);
    auto source = open(dir / "source.db", clips);
    for (const auto& c : clips)
        source->exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('" + c +
                     "', 't', 'ai', 1)");
    source->close();

    const auto result = DatabaseConsolidation(*unified).consolidateMetadata({dir / "source.db"}, "/v/a_b");
    EXPECT_EQ(result.sources, 1);
    EXPECT_EQ(unified->tableCount("tags"), 1);
    EXPECT_EQ(unified->queryString("SELECT asset_id FROM tags"), "/v/a_b/x.mov");

    const auto none = DatabaseConsolidation(*unified).consolidateMetadata({dir / "source.db"}, "/elsewhere");
    EXPECT_EQ(none, (DatabaseConsolidation::ConsolidationResult{0, 0}));
}

TEST_F(ConsolidationFixture, SkipsItselfMissingFilesAndHandlesQuotesInPaths) {
    std::filesystem::create_directories(dir / "sub");
    auto unified = open(dir / "unified.db", {"/vol/a.mov"});
    const auto quotedPath = dir / "it's \"odd\" src.db";
    auto source = open(quotedPath, {"/vol/a.mov"});
    source->exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/vol/a.mov', 't', 'ai', 1)");
    source->close();

    const auto result = DatabaseConsolidation(*unified).consolidateMetadata(
        {dir / "sub" / ".." / "." / "unified.db", dir / "missing.db", quotedPath}, "/vol");
    EXPECT_EQ(result.sources, 1);
    EXPECT_EQ(result.rows, 1 + 1);
    EXPECT_EQ(unified->tableCount("tags"), 1);
    // The source was detached: a later run can attach again.
    EXPECT_EQ(DatabaseConsolidation(*unified).consolidateMetadata({quotedPath}, "/vol").sources, 1);
}

std::string bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A source is only read: a file left with committed rows in its log (as a crash or a pulled drive
// leaves it) keeps its log and its bytes, and its rows are still merged. Names that mean something in a
// URI are taken literally.
TEST_F(ConsolidationFixture, SourcesAreReadOnlyAndTheirLogIsNeverCheckpointed) {
    auto unified = open(dir / "unified.db", {"/vol/a.mov"});
    const auto copy = dir / "odd %41 ?mode=rw #1.db";
    {
        auto source = open(dir / "source.db", {"/vol/a.mov"});
        source->exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/vol/a.mov', 'late', 'ai', 1)");
        ASSERT_GT(std::filesystem::file_size(dir / "source.db-wal"), 0u) << "the rows are in the log";
        std::filesystem::copy_file(dir / "source.db", copy);
        std::filesystem::copy_file(dir / "source.db-wal", copy.string() + "-wal");
    }
    const auto mainBefore = bytes(copy);
    const auto logBefore = bytes(copy.string() + "-wal");

    const auto result = DatabaseConsolidation(*unified).consolidateMetadata({copy}, "/vol");
    EXPECT_EQ(result.sources, 1);
    EXPECT_EQ(unified->tableCount("tags"), 1) << "rows only in the source's log are merged";
    EXPECT_TRUE(bytes(copy) == mainBefore) << "the source file was written";
    EXPECT_TRUE(bytes(copy.string() + "-wal") == logBefore) << "the source's log was checkpointed or removed";
    EXPECT_FALSE(std::filesystem::exists(dir / "odd %41 ")) << "no file made from a misread name";
}

TEST_F(ConsolidationFixture, ClosedIndexDoesNothing) {
    auto unified = open(dir / "unified.db", {});
    unified->close();
    EXPECT_EQ(DatabaseConsolidation(*unified).consolidateMetadata({dir / "unified.db"}, "/vol"),
              (DatabaseConsolidation::ConsolidationResult{0, 0}));
}

} // namespace
} // namespace quillon::index
