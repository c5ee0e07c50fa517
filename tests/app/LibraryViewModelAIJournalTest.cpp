#include "app/library/LibraryViewModelAIJournal.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/tables/ai/DatabaseReasoning.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quillon::app {
namespace {

using namespace test;

class LibraryViewModelAIJournalTest : public LibraryViewModelFixture {
protected:
    // One journal line: an ok reply for `clip` under the "sports" profile.
    void journal(const fs::path& clip, const std::string& raw, const std::string& day = "2026-12-01") {
        const auto file = model->aiJournal().journal().directory().value() / (day + ".jsonl");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::app) << fmt::format(
            R"({{"ts":1700000000,"asset_id":"{}","profile_id":"sports","engine_id":"cloud","status":"ok","raw":{}}})",
            clip.string(), nlohmann::json(raw).dump())
                                           << '\n';
    }
    std::optional<index::DatabaseReasoning::StoredReasoning> stored(const fs::path& clip) {
        return index::DatabaseReasoning(*model->state().database).fetchReasoning(id(clip), "sports");
    }
};

TEST_F(LibraryViewModelAIJournalTest, AnOpenedIndexGetsItsStrandedRepliesOncePerRun) {
    EXPECT_EQ(model->aiJournal().journal().directory(), dir / "data" / "Quillon" / "ai-journal");
    journal(card / "A002.mov", R"({"shot":"wide"})");
    journal(card / "A010.mp4", "not a reply");
    journal(volB / "gone.mov", R"({"shot":"tight"})");
    open({card});

    ASSERT_TRUE(pumpUntil([&] { return model->state().aestheticsStatus == "AI journal: replayed 1 stranded reply."; }));
    const auto reply = stored(card / "A002.mov");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, "ok");
    ASSERT_TRUE(reply->reasoning);
    EXPECT_EQ(reply->reasoning->shot, "wide");
    EXPECT_FALSE(stored(card / "A010.mp4")) << "an unreadable reply is skipped";

    // The same index is not replayed again in this run.
    journal(card / "A010.mp4", R"({"shot":"close"})", "2026-12-02");
    ASSERT_TRUE(finished(model->tasks().start(
        "again", [&, generation = model->state().loadGeneration, db = model->state().database](std::stop_token) {
            model->aiJournal().replayAIJournalOnOpen(generation, db);
        })));
    EXPECT_FALSE(stored(card / "A010.mp4"));
    EXPECT_EQ(model->state().aiJournalReplayedIndexPaths.size(), 1u);
}

TEST_F(LibraryViewModelAIJournalTest, AStaleLoadOrAnInMemoryIndexIsNotReplayedInto) {
    journal(card / "A002.mov", R"({"shot":"wide"})");
    auto db = openIndexOfA();
    const auto generation = model->advanceLoadGeneration();
    auto memory = index::Database::inMemory();
    memory->runMigrations();
    for (const auto& [what, handle, gen] : {std::tuple{"stale", db, generation - 1},
                                            std::tuple{"in memory", memory, generation}}) {
        ASSERT_TRUE(finished(model->tasks().start("replay", [&, handle, gen](std::stop_token) {
            model->aiJournal().replayAIJournalOnOpen(gen, handle);
        })));
        EXPECT_FALSE(index::DatabaseReasoning(*handle).fetchReasoning(id(card / "A002.mov"), "sports")) << what;
    }
    EXPECT_TRUE(model->state().aiJournalReplayedIndexPaths.empty()) << "a skipped index can be replayed later";
}

} // namespace
} // namespace quillon::app
