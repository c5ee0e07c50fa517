#include "IndexTestSupport.h"
#include "index/db/Database.h"
#include "index/db/DatabaseError.h"
#include "index/tables/ai/DatabaseAIAttempts.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::unixTime;
using Row = DatabaseAIAttempts::AIAttemptRow;

core::AIAttemptRecord record(const std::string& path, core::AIAttemptOutcome outcome,
                             std::int64_t size = 10) {
    return {path, core::AutoAIWorkKind::prepare, size, 5.5, "p1", outcome};
}

TEST(AIAttempts, DispatchMarksAndTerminalRecords) {
    auto db = Database::inMemory();
    db->runMigrations();

    DatabaseAIAttempts(*db).markAIAttemptQueued("/v/a.mov", "prepare", "cloud", "run-1", unixTime(10));
    auto queued = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    ASSERT_TRUE(queued);
    EXPECT_EQ(*queued,
              (Row{"/v/a.mov", "prepare", 0, 0, "", "", 0, "queued", "cloud", "run-1", std::nullopt, 10.0}));
    EXPECT_EQ(queued->typedOutcome(), std::nullopt);
    EXPECT_EQ(queued->typedState(), core::AIAttemptDispatchState::queued);

    DatabaseAIAttempts(*db).markAIAttemptDispatched("/v/a.mov", "prepare", std::nullopt, unixTime(11));
    EXPECT_EQ(DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare")->engine, "cloud")
        << "no engine keeps the queued one";
    DatabaseAIAttempts(*db).markAIAttemptRequeued("/v/a.mov", "prepare", "rate limited", unixTime(12));
    auto requeued = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    EXPECT_EQ(requeued->state, "evidence_ready");
    EXPECT_EQ(requeued->detail, "rate limited");
    DatabaseAIAttempts(*db).markAIAttemptRequeued("/v/a.mov", "prepare", std::nullopt, unixTime(12));
    EXPECT_EQ(DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare")->detail, std::nullopt);

    // A terminal record clears state and detail, keeps engine and run, and returns the row before it.
    const auto before = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    EXPECT_EQ(DatabaseAIAttempts(*db).recordAIAttempt(record("/v/a.mov", core::AIAttemptOutcome::produced),
                                                      unixTime(20)),
              before);
    auto done = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    EXPECT_EQ(*done, (Row{"/v/a.mov", "prepare", 10, 5.5, "p1", "produced", 20, std::nullopt, "cloud",
                          "run-1", std::nullopt, 20.0}));
    EXPECT_EQ(DatabaseAIAttempts(*db).recordAIAttempt(record("/v/new.mov", core::AIAttemptOutcome::empty)),
              std::nullopt);

    DatabaseAIAttempts(*db).markAIAttemptTerminal(record("/v/a.mov", core::AIAttemptOutcome::failedPermanent),
                                                  "bad codec", unixTime(21));
    auto failed = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    EXPECT_EQ(failed->typedOutcome(), core::AIAttemptOutcome::failedPermanent);
    EXPECT_EQ(failed->detail, "bad codec");
    DatabaseAIAttempts(*db).markAIAttemptEvidenceReady("/v/a.mov", "prepare", unixTime(22));
    DatabaseAIAttempts(*db).clearAIAttemptState("/v/a.mov", "prepare", unixTime(23));
    auto cleared = DatabaseAIAttempts(*db).aiAttempt("/v/a.mov", "prepare");
    EXPECT_EQ(cleared->state, std::nullopt);
    EXPECT_EQ(cleared->outcome, "failed_permanent");
    EXPECT_EQ(cleared->updatedAt, 23.0);
    EXPECT_EQ(cleared->size, 10) << "marks never change terminal values";
}

TEST(AIAttempts, ReadsAndDeletes) {
    auto db = Database::inMemory();
    db->runMigrations();
    std::vector<std::string> paths;
    for (int i = 0; i < 1203; ++i) {
        paths.push_back("/v/" + std::to_string(i) + ".mov");
        DatabaseAIAttempts(*db).markAIAttemptQueued(paths.back(), "ocr", "local", i % 2 ? "odd" : "even",
                                                    unixTime(i % 3));
    }
    EXPECT_EQ(DatabaseAIAttempts(*db).aiAttempts(paths).size(), 1203u) << "chunked reads return every row";
    EXPECT_TRUE(DatabaseAIAttempts(*db).aiAttempts(std::vector<std::string>{}).empty());
    auto odd = DatabaseAIAttempts(*db).aiAttempts(std::string("odd"));
    ASSERT_EQ(odd.size(), 601u);
    for (std::size_t i = 1; i < odd.size(); ++i)
        EXPECT_TRUE(*odd[i - 1].updatedAt < *odd[i].updatedAt ||
                    (*odd[i - 1].updatedAt == *odd[i].updatedAt && odd[i - 1].path < odd[i].path));
    EXPECT_EQ(DatabaseAIAttempts(*db).aiAttemptCount(), 1203);

    EXPECT_EQ(DatabaseAIAttempts(*db).deleteAIAttempts(
                  {{"/v/0.mov", "ocr"}, {"/v/none", "ocr"}, {"/v/1.mov", "ocr"}}),
              2);
    DatabaseAIAttempts(*db).markAIAttemptQueued("/v/x/../c.mov", "ocr", "local", "r");
    DatabaseAIAttempts(*db).markAIAttemptQueued("/v/c.mov", "transcript", "local", "r");
    EXPECT_EQ(DatabaseAIAttempts(*db).clearAIAttempts(core::AssetID("/v/x/../c.mov")), 2);

    db->close();
    EXPECT_EQ(DatabaseAIAttempts(*db).aiAttempt("/v/2.mov", "ocr"), std::nullopt);
    EXPECT_TRUE(DatabaseAIAttempts(*db).aiAttempts(paths).empty());
    EXPECT_EQ(DatabaseAIAttempts(*db).deleteAIAttempts({{"/v/2.mov", "ocr"}}), 0);
    EXPECT_THROW(DatabaseAIAttempts(*db).aiAttemptCount(), DatabaseError);
    DatabaseAIAttempts(*db).markAIAttemptQueued("/v/2.mov", "ocr", "local", "r"); // closed: nothing, no error
}

} // namespace
} // namespace quillon::index
