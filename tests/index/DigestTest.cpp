#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/ai/DatabaseDigest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillon::index {
namespace {

using Row = DatabaseDigest::DigestSuggestionRow;

class DigestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
    }
    static Row row(const std::string& project, const std::string& clip, const std::string& key,
                   const std::string& value, std::optional<std::string> why = std::nullopt) {
        return Row{project, core::AssetID(clip), key, std::nullopt, value, std::move(why)};
    }
    std::shared_ptr<Database> db;
};

TEST_F(DigestFixture, DigestRecordIsOnePerProjectWhateverTheCase) {
    DatabaseDigest(*db).storeProjectDigest("PROJ-A", "first", "m1", core::unixTime(10.9));
    DatabaseDigest(*db).storeProjectDigest("proj-a", "second", std::nullopt, core::unixTime(20.7));
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM project_digest"), 1);
    const auto record = DatabaseDigest(*db).projectDigestRecord("Proj-A");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (DatabaseDigest::ProjectDigestRecord{"second", std::nullopt, core::unixTime(20)}));
    EXPECT_FALSE(DatabaseDigest(*db).projectDigestRecord("other"));
}

TEST_F(DigestFixture, ReplaceSwapsOnlyTheProjectsProposals) {
    DatabaseDigest(*db).replaceDigestSuggestions(
        "pa", {row("pa", "/c1", "shot", "wide"), row("pa", "/c2", "shot", "wide")}, core::unixTime(1));
    DatabaseDigest(*db).replaceDigestSuggestions("pb", {row("pb", "/c1", "team", "home")}, core::unixTime(1));

    // A row's own project id is not used; the later of two rows for one clip and field wins.
    DatabaseDigest(*db).replaceDigestSuggestions("PA",
                                                 {row("elsewhere", "/c1", "shot", "tight", "first"),
                                                  row("pa", "/c1", "shot", "close", "second"),
                                                  row("pa", "/c1", "action", "goal")},
                                                 core::unixTime(5));
    const std::vector<Row> expected{row("pa", "/c1", "action", "goal"),
                                    row("pa", "/c1", "shot", "close", "second"),
                                    row("pb", "/c1", "team", "home")};
    EXPECT_EQ(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c1")), expected);
    EXPECT_TRUE(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c2")).empty())
        << "a clip left out of the new list loses its rows";
    EXPECT_EQ(db->queryInt("SELECT MIN(created_at) FROM digest_suggestions WHERE project_id = 'pa'"), 5);

    DatabaseDigest(*db).replaceDigestSuggestions("pa", {}, core::unixTime(6));
    EXPECT_EQ(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c1")),
              std::vector<Row>{row("pb", "/c1", "team", "home")});
}

TEST_F(DigestFixture, AFailedReplaceKeepsTheOldProposalsAndThrows) {
    const std::vector<Row> old{row("pa", "/c1", "shot", "wide"), row("pa", "/c2", "shot", "wide")};
    DatabaseDigest(*db).replaceDigestSuggestions("pa", old, core::unixTime(1));

    struct Case {
        std::string label;
        std::vector<std::int32_t> forced; // per step: delete, first insert, second insert
    };
    const std::vector<Case> cases{{"delete fails", {SQLITE_BUSY}},
                                  {"first insert fails", {0, SQLITE_FULL}},
                                  {"last insert fails", {0, 0, SQLITE_CONSTRAINT}}};
    for (const auto& c : cases) {
        db->setDebugForcedStepErrorsForTesting(c.forced);
        try {
            DatabaseDigest(*db).replaceDigestSuggestions(
                "pa", {row("pa", "/c1", "shot", "new"), row("pa", "/c3", "shot", "new")}, core::unixTime(2));
            ADD_FAILURE() << c.label << ": no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed) << c.label;
            EXPECT_EQ(error.code(), c.forced.back()) << c.label;
        }
        db->setDebugForcedStepErrorsForTesting({});
        EXPECT_EQ(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c1")), std::vector<Row>{old[0]})
            << c.label;
        EXPECT_EQ(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c2")), std::vector<Row>{old[1]})
            << c.label;
        EXPECT_TRUE(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c3")).empty()) << c.label;
    }
}

TEST_F(DigestFixture, ReadsFailLoudlyAndAClosedIndexDoesNothing) {
    DatabaseDigest(*db).replaceDigestSuggestions(
        "pa", {row("pa", "/c1", "a", "1"), row("pa", "/c1", "b", "2")}, core::unixTime(1));
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_THROW(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c1")), DatabaseError)
        << "a read cut short must not pass for the clip's whole list";
    db->setDebugForcedStepErrorsForTesting({});

    db->close();
    DatabaseDigest(*db).storeProjectDigest("pa", "reply", std::nullopt, core::unixTime(1));
    DatabaseDigest(*db).replaceDigestSuggestions("pa", {}, core::unixTime(1));
    EXPECT_FALSE(DatabaseDigest(*db).projectDigestRecord("pa"));
    EXPECT_TRUE(DatabaseDigest(*db).digestSuggestions(core::AssetID("/c1")).empty());
}

} // namespace
} // namespace quillon::index
