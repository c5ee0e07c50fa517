#include "app/library/LibraryViewModelAIJournal.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "app/shell/Diagnostics.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/suggestions/AIReplyJournal.h"
#include "index/db/Database.h"
#include "index/tables/ai/DatabaseReasoning.h"

#include <chrono>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quillon::app {
namespace {

using namespace test;

// The day file `daysAgo` days before now.
std::string dayFile(int daysAgo) {
    return core::AIReplyJournal::fileName(std::chrono::system_clock::now() - std::chrono::hours(24 * daysAgo));
}

class LibraryViewModelAIJournalTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        // A model whose breadcrumbs go to a folder of this test.
        model.reset();
        diagnostics.emplace(Diagnostics::Setup{dir / "diagnostics", dir / "reports", defaults.get(), "1.0"});
        model = std::make_unique<LibraryViewModel>(
            LibraryViewModel::Services{.defaults = *defaults, .volumes = locator.get(), .diagnostics = &*diagnostics});
    }
    void TearDown() override {
        LibraryViewModelFixture::TearDown();
        diagnostics.reset();
    }

    // One journal line: an ok reply for `clip` under the "sports" profile, in the given day file.
    void journal(const fs::path& clip, const std::string& raw, const std::string& file = dayFile(0)) {
        const auto path = model->aiJournal().journal().directory().value() / file;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::app) << fmt::format(
            R"({{"ts":1700000000,"asset_id":"{}","profile_id":"sports","engine_id":"cloud","status":"ok","raw":{}}})",
            clip.string(), nlohmann::json(raw).dump())
                                           << '\n';
    }
    std::optional<index::DatabaseReasoning::StoredReasoning> stored(index::Database& db, const fs::path& clip) {
        return index::DatabaseReasoning(db).fetchReasoning(id(clip), "sports");
    }
    std::optional<index::DatabaseReasoning::StoredReasoning> stored(const fs::path& clip) {
        return stored(*model->state().database, clip);
    }
    bool breadcrumbWritten(const std::string& event) {
        return pumpUntil([&] {
            for (const auto& line : core::RollingJournal::readLines(diagnostics->breadcrumbsURL()))
                if (const auto parsed = core::BreadcrumbLine::parse(line); parsed && parsed->event == event) return true;
            return false;
        });
    }
    void replay(std::int64_t generation, const std::shared_ptr<index::Database>& db) {
        ASSERT_TRUE(finished(model->tasks().start(
            "replay", [&, generation, db](std::stop_token) { model->aiJournal().replayAIJournalOnOpen(generation, db); })));
    }

    std::optional<Diagnostics> diagnostics;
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
    EXPECT_TRUE(breadcrumbWritten("AI journal: replayed 1 stranded reply (skipped 2)"));
    EXPECT_EQ(model->state().aiResultsRevision, 1);

    // The same index is not replayed again in this run.
    journal(card / "A010.mp4", R"({"shot":"close"})", dayFile(1));
    replay(model->state().loadGeneration, model->state().database);
    EXPECT_FALSE(stored(card / "A010.mp4"));
    EXPECT_EQ(model->state().aiJournalReplayedIndexPaths.size(), 1u);
    EXPECT_EQ(model->state().aiResultsRevision, 1);
}

TEST_F(LibraryViewModelAIJournalTest, DayFilesOlderThanTheKeptDaysArePrunedBeforeTheRead) {
    const auto folder = model->aiJournal().journal().directory().value();
    journal(card / "A002.mov", R"({"shot":"wide"})", dayFile(LibraryViewModelAIJournal::keptDays + 1));
    journal(card / "A010.mp4", R"({"shot":"close"})", dayFile(LibraryViewModelAIJournal::keptDays));
    journal(card / "A002.mov", R"({"shot":"tight"})", "notes.jsonl");
    open({card});

    ASSERT_TRUE(pumpUntil([&] { return model->state().aestheticsStatus == "AI journal: replayed 2 stranded replies."; }));
    EXPECT_FALSE(fs::exists(folder / dayFile(LibraryViewModelAIJournal::keptDays + 1)));
    EXPECT_TRUE(fs::exists(folder / dayFile(LibraryViewModelAIJournal::keptDays))) << "the cutoff day stays";
    EXPECT_TRUE(fs::exists(folder / "notes.jsonl"));
    ASSERT_TRUE(stored(card / "A010.mp4"));
    // The pruned reply would have come first; only the kept one decides.
    const auto reply = stored(card / "A002.mov");
    ASSERT_TRUE(reply && reply->reasoning);
    EXPECT_EQ(reply->reasoning->shot, "tight");
}

TEST_F(LibraryViewModelAIJournalTest, AStaleLoadIsReplayedIntoWithoutTellingViewsAndAnInMemoryIndexIsNot) {
    open({card});
    const auto db = model->state().database;
    ASSERT_TRUE(db);
    ASSERT_TRUE(pumpUntil([&] { return model->state().aiJournalReplayedIndexPaths.size() == 1; }));
    // As after a relaunch, with a newer load under way.
    model->mutableState().aiJournalReplayedIndexPaths.clear();
    const auto stale = model->state().loadGeneration;
    const auto current = model->advanceLoadGeneration();
    const auto tags = model->state().tagsRevision;
    journal(card / "A002.mov", R"({"shot":"wide"})");

    auto memory = index::Database::inMemory();
    memory->runMigrations();
    replay(current, memory);
    EXPECT_FALSE(stored(*memory, card / "A002.mov"));
    EXPECT_TRUE(model->state().aiJournalReplayedIndexPaths.empty()) << "an in-memory index is not remembered";

    replay(stale, db);
    EXPECT_TRUE(stored(*db, card / "A002.mov")) << "the index takes the reply although the load went stale";
    EXPECT_EQ(model->state().aiJournalReplayedIndexPaths, std::set<std::string>{db->url().string()});
    EXPECT_TRUE(breadcrumbWritten("AI journal: replayed 1 stranded reply (skipped 0)"));
    EXPECT_NE(model->state().aestheticsStatus, "AI journal: replayed 1 stranded reply.");
    EXPECT_EQ(model->state().tagsRevision, tags);
    EXPECT_EQ(model->state().aiResultsRevision, 0);
}

} // namespace
} // namespace quillon::app
