#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillon::index {
namespace {

using testing::clip;
using testing::TempDir;
using Refusal = WALCheckpointRefusal;

TEST(CheckpointRefusal, FirstApplicableReasonWins) {
    struct Case {
        bool readOnly, inMemory, owns, open;
        std::optional<Refusal> expected;
    };
    const std::vector<Case> cases{
        {true, true, true, false, Refusal::connectionClosed},
        {true, true, false, true, Refusal::inMemoryDatabase},
        {true, false, true, true, Refusal::readOnlyConnection},
        {false, false, false, true, Refusal::notExclusivelyOwned},
        {false, false, true, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Database::checkpointRefusal(c.readOnly, c.inMemory, c.owns, c.open), c.expected)
            << c.readOnly << c.inMemory << c.owns << c.open;
}

TEST(CheckpointOutcome, SummaryLines) {
    const WALCheckpointOutcome ran{WALCheckpointMode::passive, std::nullopt, 40, 12};
    EXPECT_TRUE(ran.didRun());
    EXPECT_EQ(ran.summaryLine(), "index checkpoint (passive): 12 of 40 log page(s) are back in the database");
    const WALCheckpointOutcome refused{WALCheckpointMode::truncate, Refusal::notExclusivelyOwned, -1, -1};
    EXPECT_FALSE(refused.didRun());
    EXPECT_EQ(refused.summaryLine(), "index checkpoint skipped \xE2\x80\x94 notExclusivelyOwned");
}

TEST(CheckpointWAL, RunsOnlyForTheExclusiveOwnerOfAFile) {
    TempDir dir;
    const auto path = dir / "index.db";
    auto owner = std::make_unique<Database>(path, Database::Options{});
    owner->runMigrations();
    for (int i = 0; i < 50; ++i)
        DatabaseAssets(*owner).upsert(clip("/vol/c" + std::to_string(i) + ".mov"),
                                      std::chrono::system_clock::now());

    const auto passive = owner->checkpointWAL(WALCheckpointMode::passive);
    ASSERT_TRUE(passive.didRun()) << passive.summaryLine();
    EXPECT_GT(passive.walFrames, 0);
    EXPECT_EQ(passive.framesCheckpointed, passive.walFrames);

    const auto truncated = owner->checkpointWAL(WALCheckpointMode::truncate);
    ASSERT_TRUE(truncated.didRun());
    EXPECT_EQ(truncated.walFrames, 0);
    EXPECT_EQ(std::filesystem::file_size(path.string() + "-wal"), 0u);

    Database shared(path, Database::Options{.walCheckpointOnOpen = false});
    EXPECT_EQ(shared.checkpointWAL(WALCheckpointMode::passive).refusal, Refusal::notExclusivelyOwned);
    Database reader(path, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    EXPECT_EQ(reader.checkpointWAL(WALCheckpointMode::passive).refusal, Refusal::readOnlyConnection);
    EXPECT_EQ(Database::inMemory()->checkpointWAL(WALCheckpointMode::passive).refusal,
              Refusal::inMemoryDatabase);

    owner->close();
    const auto closed = owner->checkpointWAL(WALCheckpointMode::truncate);
    EXPECT_EQ(closed, (WALCheckpointOutcome{WALCheckpointMode::truncate, Refusal::connectionClosed, -1, -1}));
}

TEST(CheckpointWAL, FileNotInWALModeReportsMinusOneCounts) {
    TempDir dir;
    const auto path = dir / "plain.db";
    auto db = std::make_unique<Database>(path, Database::Options{});
    db->exec("PRAGMA journal_mode=DELETE");
    db->exec("CREATE TABLE t (x)");
    const auto outcome = db->checkpointWAL(WALCheckpointMode::passive);
    EXPECT_EQ(outcome, (WALCheckpointOutcome{WALCheckpointMode::passive, std::nullopt, -1, -1}));
}

} // namespace
} // namespace quillon::index
