#include "index/tables/logging/TagVocabulary.h"
#include "IndexTestSupport.h"
#include "index/db/Database.h"
#include "index/db/DatabaseError.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

namespace quillon::index {
namespace {

using core::unixTime;
constexpr double kDay = 86400;

TEST(TagVocabulary, RanksByMatchRecencyAndFrequency) {
    const auto now = unixTime(100 * kDay);
    TagVocabulary vocabulary;
    for (int i = 0; i < 9; ++i)
        vocabulary.registerTag("Interview", unixTime(70 * kDay)); // 9 uses, last 30 days ago
    vocabulary.registerTag("b-roll", unixTime(0));

    auto interview = vocabulary.suggest("inter", 8, now);
    ASSERT_EQ(interview.size(), 1u);
    EXPECT_EQ(interview[0].fuzzy, 1.0);
    EXPECT_NEAR(interview[0].recency, 0.5, 1e-12);
    EXPECT_NEAR(interview[0].frequency, 0.2, 1e-12);
    EXPECT_NEAR(interview[0].score, 0.69, 1e-12);

    auto roll = vocabulary.suggest("  ROLL ", 8, unixTime(0));
    ASSERT_EQ(roll.size(), 1u);
    EXPECT_EQ(roll[0].fuzzy, 0.85);
    EXPECT_NEAR(roll[0].frequency, std::log10(2.0) / 5, 1e-12);

    struct Case {
        const char* query;
        const char* candidate;
        double score;
    };
    for (const auto& c : {Case{"itv", "interview", 0.5}, Case{"wv", "interview", 0}, Case{"", "x", 1.0},
                          Case{"éc", "écrin", 1.0}, Case{"ér", "écrin", 0.5}, Case{"re", "écrin", 0}})
        EXPECT_EQ(TagVocabulary::fuzzyScore(c.query, c.candidate), c.score) << c.query << " " << c.candidate;
}

TEST(TagVocabulary, OrderLimitsAndEdges) {
    const auto now = unixTime(10 * kDay);
    TagVocabulary vocabulary;
    vocabulary.registerTag("night", now);
    vocabulary.registerTag("  Night\n", unixTime(11 * kDay));
    vocabulary.registerTag("   ", now);
    ASSERT_EQ(vocabulary.count(), 1u);
    EXPECT_EQ(vocabulary.snapshot()[0], (TagEntry{"night", 2, unixTime(11 * kDay)}));
    EXPECT_EQ(vocabulary.suggest("ni", 8, now)[0].recency, 1.0) << "a future use counts as now";

    vocabulary.clear();
    vocabulary.registerTag("Night", now);
    EXPECT_EQ(vocabulary.snapshot()[0].tag, "Night");

    // Prefix beats substring at equal recency and frequency; equal scores order by stored text.
    vocabulary.clear();
    for (const char* tag : {"ab", "xab", "aB", "Ab"})
        vocabulary.registerTag(tag, now);
    auto ranked = vocabulary.suggest("ab", 8, now);
    ASSERT_EQ(ranked.size(), 2u) << "ab, aB and Ab are one tag";
    EXPECT_EQ(ranked[0].tag, "ab");
    EXPECT_EQ(ranked[0].useCount, 3);
    vocabulary.clear();
    for (const char* tag : {"xab", "abz", "Aby"})
        vocabulary.registerTag(tag, now);
    ranked = vocabulary.suggest("ab", 8, now);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].tag, "Aby");
    EXPECT_EQ(ranked[1].tag, "abz");
    EXPECT_EQ(ranked[2].tag, "xab");
    EXPECT_EQ(vocabulary.suggest("ab", 2, now).size(), 2u);
    EXPECT_TRUE(vocabulary.suggest("ab", 0, now).empty());
    EXPECT_TRUE(vocabulary.suggest("ab", -1, now).empty());
    EXPECT_TRUE(vocabulary.suggest("   ", 8, now).empty());
}

TEST(TagVocabulary, LoadsFromTheIndexGroupedWithoutCase) {
    auto db = Database::inMemory();
    db->runMigrations();
    for (const char* path : {"/v/1.mov", "/v/2.mov", "/v/3.mov"})
        DatabaseAssets(*db).upsert(testing::clip(path), std::chrono::system_clock::now());
    db->exec(
        "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
        "('/v/1.mov', 'night', 'user', 10), ('/v/2.mov', 'NIGHT', 'ai', 30), ('/v/3.mov', 'Night', 'log', "
        "20),"
        "('/v/1.mov', 'day', 'user', 5), ('/v/2.mov', 'Dawn', 'user', 7), ('/v/3.mov', 'dusk', 'user', 1)");
    TagVocabulary vocabulary;
    vocabulary.registerTag("stale", unixTime(0));
    vocabulary.load(*db);
    const std::vector<TagEntry> expected{
        {"NIGHT", 3, unixTime(30)},
        {"Dawn", 1, unixTime(7)},
        {"day", 1, unixTime(5)},
        {"dusk", 1, unixTime(1)},
    };
    EXPECT_EQ(vocabulary.snapshot(), expected);

    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(vocabulary.load(*db), DatabaseError);
    EXPECT_EQ(vocabulary.snapshot(), expected) << "a failed read leaves the entries";

    db->close();
    vocabulary.load(*db);
    EXPECT_EQ(vocabulary.count(), 0u);
}

} // namespace
} // namespace quillon::index
