#include "index/db/Database.h"
#include "index/tables/library/DatabaseBinItems.h"

#include "index/IndexTestSupport.h"
#include "index/db/Transaction.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

namespace quillon::index {
namespace {

using core::BinTier;
using Row = DatabaseBinItems::BinItemRow;

const std::string kDash = " \xE2\x80\x94 ";

core::BinItem item(const std::string& path, double binnedAt, BinTier tier = BinTier::binned,
                   std::optional<std::string> reason = {}, std::optional<std::string> volumeRoot = {}) {
    core::BinItem out;
    out.identity = core::BinIdentity(path, "ck-" + path, 1000, 50.5, std::nullopt);
    out.tier = tier;
    out.binnedAt = binnedAt;
    out.reason = std::move(reason);
    out.device = "desk";
    out.volumeRoot = std::move(volumeRoot);
    return out;
}

core::BinFileOutcome outcome(const core::BinIdentity& identity, core::BinFileAction action, bool succeeded,
                             std::optional<std::string> resultingPath = {}) {
    core::BinFileOutcome out;
    out.identity = identity;
    out.action = action;
    out.succeeded = succeeded;
    out.resultingPath = std::move(resultingPath);
    return out;
}

class BinItemsFixture : public ::testing::Test {
protected:
    static constexpr double kClock = 1'000'000.25;

    void SetUp() override {
        const auto fixed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(kClock)));
        db = std::make_shared<Database>(
            Database::inMemoryURL(), Database::Options{.inMemory = true, .now = [fixed] { return fixed; }});
        db->runMigrations();
    }
    Row row(const std::string& path) {
        auto found = bin().binItemRow(path);
        if (!found) throw std::runtime_error("no row for " + path);
        return *found;
    }
    void applySidecar(const std::string& path, const sidecar::BinState& state) {
        Database::Access access(*db);
        Transaction transaction(access.connection("applySidecar"));
        DatabaseBinItems::applyBinState(access, core::AssetID(path), state);
        transaction.commit();
    }
    static sidecar::BinState state(bool binned, double at, std::string tier = "binned") {
        sidecar::BinState out;
        out.binned = binned;
        out.tier = std::move(tier);
        out.updatedAt = core::unixTime(at);
        return out;
    }

    DatabaseBinItems bin() { return DatabaseBinItems(*db); }

    std::shared_ptr<Database> db;
};

TEST_F(BinItemsFixture, BinTimesFollowTheBinAndRestoreEvents) {
    struct Case {
        const char* name;
        std::optional<double> restoreAt; // between the two bins
        double rebinAt;
        double binnedAt;
        std::optional<double> restoredAt;
    };
    const std::vector<Case> cases{
        {"binned twice keeps the first time", std::nullopt, 200, 100, std::nullopt},
        {"a later bin of a tombstone makes it live", 150, 200, 200, std::nullopt},
        {"the new time is compared with the bin time", 150, 120, 120, std::nullopt},
        {"an earlier bin leaves the tombstone", 150, 90, 100, 150},
        {"an equal bin leaves the tombstone", 150, 100, 100, 150},
    };
    for (const auto& c : cases) {
        const std::string path = std::string("/v/") + c.name + ".mov";
        bin().upsertBinItem(item(path, 100, BinTier::binned, "first"));
        if (c.restoreAt) {
            ASSERT_TRUE(bin().markBinItemRestored(path, *c.restoreAt)) << c.name;
        }
        const Row stored = bin().upsertBinItem(item(path, c.rebinAt, BinTier::binned, "second"));
        EXPECT_EQ(stored.binnedAt, c.binnedAt) << c.name;
        EXPECT_EQ(stored.restoredAt, c.restoredAt) << c.name;
        EXPECT_EQ(stored.reason, "second") << c.name; // the other fields always take the new values
        EXPECT_EQ(stored, row(path)) << c.name;
    }
}

TEST_F(BinItemsFixture, AnEmptyVolumeRootKeepsTheRecordedOne) {
    bin().upsertBinItem(item("/v/a.mov", 1, BinTier::binned, {}, "/media/u/Card"));
    EXPECT_EQ(bin().upsertBinItem(item("/v/a.mov", 1)).volumeRoot, "/media/u/Card");
    EXPECT_EQ(bin().upsertBinItem(item("/v/a.mov", 1, BinTier::binned, {}, "/media/u/Other")).volumeRoot,
              "/media/u/Other");
    EXPECT_EQ(bin().upsertBinItem(item("/v/b.mov", 1)).volumeRoot, std::nullopt);
}

TEST_F(BinItemsFixture, RowReadsBackAsTheItemItWasWrittenFrom) {
    core::BinItem full = item("/v/dir/c.mov", 10, BinTier::staged, "duplicate", "/media/u/Card");
    full.stagedPath = "/media/u/Card/_DELETE/c.mov";
    full.purgedAt = 12;
    full.note = "n";
    EXPECT_EQ(bin().upsertBinItem(full).item(), full);
    EXPECT_EQ(full.identity.filename, "c.mov");

    db->exec("INSERT INTO bin_items (original_path, filename, tier, binned_at, device) "
             "VALUES ('/v/odd.mov', '', 'unknown-tier', 3, '')");
    EXPECT_EQ(row("/v/odd.mov").item().tier, BinTier::binned);
}

TEST_F(BinItemsFixture, ListsFilterLiveRowsByTierAndCountEverything) {
    bin().upsertBinItems({item("/v/old.mov", 10), item("/v/b.mov", 30), item("/v/a.mov", 30),
                          item("/v/staged.mov", 20, BinTier::staged),
                          item("/v/purged.mov", 40, BinTier::purged), item("/v/restored.mov", 50)});
    bin().markBinItemRestored("/v/restored.mov", 60);

    const auto paths = [](const std::vector<Row>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.originalPath);
        return out;
    };
    EXPECT_EQ(paths(bin().binItems(std::vector<BinTier>{BinTier::binned})),
              (std::vector<std::string>{"/v/a.mov", "/v/b.mov", "/v/old.mov"}));
    EXPECT_EQ(paths(bin().binItems(std::nullopt)),
              (std::vector<std::string>{"/v/restored.mov", "/v/purged.mov", "/v/a.mov", "/v/b.mov",
                                        "/v/staged.mov", "/v/old.mov"}));
    EXPECT_EQ(bin().binItems(std::vector<BinTier>{}).size(), 6u);
    EXPECT_EQ(bin().binnedPaths(),
              (std::set<std::string>{"/v/a.mov", "/v/b.mov", "/v/old.mov", "/v/staged.mov"}));
    EXPECT_EQ(bin().binItemCount(), 6);
}

TEST_F(BinItemsFixture, UpsertBinItemsIsAllOrNone) {
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_IOERR}); // upsert, read back, then the second upsert
    EXPECT_THROW(bin().upsertBinItems({item("/v/a.mov", 1), item("/v/b.mov", 2)}), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(bin().binItemCount(), 0);
    EXPECT_EQ(bin().upsertBinItems({}), 0);
    EXPECT_EQ(bin().upsertBinItems({item("/v/a.mov", 1), item("/v/b.mov", 2)}), 2);
}

TEST_F(BinItemsFixture, SuccessfulOutcomesMoveTheTierAndWordTheNote) {
    const std::string path = "/v/c.mov";
    core::BinFileOutcome stage =
        outcome(item(path, 1).identity, core::BinFileAction::stage, true, "/v/_DELETE/c.mov");
    stage.residue = {"x", "y"};
    bin().upsertBinItem(item(path, 1));
    Row after = *bin().applyBinOutcome(stage, 5.0);
    EXPECT_EQ(after.tier, "staged");
    EXPECT_EQ(after.stagedPath, "/v/_DELETE/c.mov");
    EXPECT_EQ(after.note, "cleanup incomplete" + kDash + "x; y");

    core::BinFileOutcome purge = outcome(item(path, 1).identity, core::BinFileAction::purge, true);
    after = *bin().applyBinOutcome(purge, std::nullopt);
    EXPECT_EQ(after.tier, "purged");
    EXPECT_EQ(after.purgedAt, kClock);
    EXPECT_EQ(after.stagedPath, std::nullopt);
    EXPECT_EQ(after.note, std::nullopt); // a clean success clears the earlier note
    EXPECT_EQ(after.binnedAt, 1);

    EXPECT_EQ(
        bin().applyBinOutcome(
            outcome(core::BinIdentity("/v/none.mov", {}, {}, {}, {}), core::BinFileAction::purge, true), 1.0),
        std::nullopt);
    EXPECT_EQ(bin().binItemCount(), 1);
}

TEST_F(BinItemsFixture, ARestoreUnderANewNameMovesTheRow) {
    bin().upsertBinItem(item("/v/c.mov", 7, BinTier::staged));
    core::BinFileOutcome restore =
        outcome(item("/v/c.mov", 7).identity, core::BinFileAction::restore, true, "/v/c 2.mov");
    const Row moved = *bin().applyBinOutcome(restore, 9.0);
    EXPECT_EQ(moved.originalPath, "/v/c 2.mov");
    EXPECT_EQ(moved.filename, "c 2.mov");
    EXPECT_EQ(moved.tier, "binned");
    EXPECT_EQ(moved.contentKey, "ck-/v/c.mov");
    EXPECT_EQ(moved.note, "restored as c 2.mov" + kDash + "the original name was taken");
    EXPECT_EQ(bin().binItemRow("/v/c.mov"), std::nullopt);

    // The delete and the new row stand together: a failed write keeps the old row.
    bin().upsertBinItem(item("/v/d.mov", 7, BinTier::staged));
    restore.identity = item("/v/d.mov", 7).identity;
    restore.resultingPath = "/v/d 2.mov";
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_FULL}); // row read, delete, then the upsert
    EXPECT_THROW(bin().applyBinOutcome(restore, 9.0), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(row("/v/d.mov").tier, "staged");
    EXPECT_EQ(bin().binItemRow("/v/d 2.mov"), std::nullopt);
}

TEST_F(BinItemsFixture, AFailedOutcomeOnlyChangesTheNote) {
    const std::string path = "/v/dir/c.mov";
    struct Case {
        const char* name;
        std::optional<std::string> error;
        std::optional<core::BinActionReadiness> blocked;
        std::optional<std::string> note;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"error first", "disk error",
         core::BinActionReadiness::of(core::BinActionReadiness::Kind::blockedLocked), "n", "disk error"},
        {"then the verdict", std::nullopt,
         core::BinActionReadiness::of(core::BinActionReadiness::Kind::blockedLocked), "n",
         path + " is locked. Uncheck 'Locked' in Finder's Get Info, or run `chflags nouchg` on it, then try "
                "again."},
        {"then the note", std::nullopt, std::nullopt, "n", "n"},
        {"else a fixed text", std::nullopt, std::nullopt, std::nullopt, "Failed for an unreported reason"},
    };
    for (const auto& c : cases) {
        core::BinItem staged = item(path, 3, BinTier::staged);
        staged.stagedPath = "/v/_DELETE/c.mov";
        bin().upsertBinItem(staged);
        core::BinFileOutcome failed =
            outcome(staged.identity, core::BinFileAction::restore, false, "/elsewhere.mov");
        failed.blocked = c.blocked;
        failed.error = c.error;
        failed.note = c.note;
        const Row after = *bin().applyBinOutcome(failed, 4.0);
        EXPECT_EQ(after.note, c.expected) << c.name;
        staged.note = c.expected;
        EXPECT_EQ(after.item(), staged) << c.name;
    }
}

TEST_F(BinItemsFixture, ARowReadThatFailsStopsTheWrite) {
    bin().upsertBinItem(item("/v/c.mov", 1));
    const Row before = row("/v/c.mov");
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(
        bin().applyBinOutcome(outcome(before.item().identity, core::BinFileAction::purge, true), 2.0),
        DatabaseError);

    // A purged receipt must not be overwritten because its row could not be read.
    core::BinFileOutcome purge = outcome(before.item().identity, core::BinFileAction::purge, true);
    bin().applyBinOutcome(purge, 2.0);
    const Row receipt = row("/v/c.mov");
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(applySidecar("/v/c.mov", state(true, 500)), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(bin().binStateForSidecar(core::AssetID("/v/c.mov")), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(row("/v/c.mov"), receipt);
}

TEST_F(BinItemsFixture, RestoreTombstonesSparePurgedRows) {
    bin().upsertBinItem(item("/v/a.mov", 1, BinTier::purged));
    EXPECT_FALSE(bin().markBinItemRestored("/v/a.mov", 5));
    EXPECT_EQ(row("/v/a.mov").restoredAt, std::nullopt);
    EXPECT_FALSE(bin().markBinItemRestored("/v/none.mov", 5));

    bin().upsertBinItem(item("/v/b.mov", 1));
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_FALSE(bin().markBinItemRestored("/v/b.mov", 5));
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_FALSE(bin().deleteBinItem("/v/b.mov"));
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(row("/v/b.mov").restoredAt, std::nullopt);
    EXPECT_TRUE(bin().deleteBinItem("/v/b.mov"));
    EXPECT_FALSE(bin().deleteBinItem("/v/b.mov"));
}

TEST_F(BinItemsFixture, PurgeReceiptIsTheLatestPurgeOfTheContent) {
    for (const auto& [path, purgedAt] :
         {std::pair{"/v/a.mov", 30.0}, {"/v/b.mov", 50.0}, {"/v/c.mov", 40.0}}) {
        core::BinItem purged = item(path, 1, BinTier::purged);
        purged.identity.contentKey = "same";
        purged.purgedAt = purgedAt;
        bin().upsertBinItem(purged);
    }
    core::BinItem live = item("/v/d.mov", 1);
    live.identity.contentKey = "same";
    bin().upsertBinItem(live);
    EXPECT_EQ(bin().purgeReceipt("same")->originalPath, "/v/b.mov");
    EXPECT_EQ(bin().purgeReceipt("other"), std::nullopt);
    EXPECT_EQ(bin().purgeReceipt(""), std::nullopt);
}

TEST_F(BinItemsFixture, SidecarStateTellsTheNewerEvent) {
    core::BinItem staged = item("/v/s.mov", 100, BinTier::staged, "dup");
    staged.stagedPath = "/v/_DELETE/s.mov";
    bin().upsertBinItems({item("/v/r.mov", 100), staged, item("/v/p.mov", 100, BinTier::purged)});
    bin().markBinItemRestored("/v/r.mov", 150);

    const auto restored = bin().binStateForSidecar(core::AssetID("/v/r.mov"));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->binned);
    EXPECT_EQ(core::unixSeconds(restored->updatedAt), 150);

    const auto live = bin().binStateForSidecar(core::AssetID("/v/s.mov"));
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->binned);
    EXPECT_EQ(live->tier, "staged");
    EXPECT_EQ(live->stagedPath, "/v/_DELETE/s.mov");
    EXPECT_EQ(live->reason, "dup");
    EXPECT_EQ(live->device, "desk");
    EXPECT_EQ(core::unixSeconds(live->updatedAt), 100);

    EXPECT_EQ(bin().binStateForSidecar(core::AssetID("/v/p.mov")), std::nullopt);
    EXPECT_EQ(bin().binStateForSidecar(core::AssetID("/v/none.mov")), std::nullopt);
}

// The row is binned at 100 and restored at 150 (a tombstone) or only binned at 100 (live).
TEST_F(BinItemsFixture, ASidecarStateAppliesOnlyWhenNewerThanTheRowsLatestEvent) {
    struct Case {
        const char* name;
        bool tombstone;
        bool binned;
        double at;
        double binnedAt;
        std::optional<double> restoredAt;
    };
    const std::vector<Case> cases{
        {"binned state older than the restore", true, true, 120, 100, 150},
        {"binned state equal to the restore", true, true, 150, 100, 150},
        {"binned state after the restore", true, true, 200, 200, std::nullopt},
        {"restored state not after the bin", false, false, 100, 100, std::nullopt},
        {"restored state after the bin", false, false, 130, 100, 130},
        {"binned state over a live row keeps its age", false, true, 300, 100, std::nullopt},
        {"older restored state over a tombstone", true, false, 120, 100, 150},
    };
    for (const auto& c : cases) {
        const std::string path = std::string("/v/") + c.name + ".mov";
        bin().upsertBinItem(item(path, 100, BinTier::binned, {}, "/media/u/Card"));
        if (c.tombstone) bin().markBinItemRestored(path, 150);
        applySidecar(path, state(c.binned, c.at));
        const Row after = row(path);
        EXPECT_EQ(after.binnedAt, c.binnedAt) << c.name;
        EXPECT_EQ(after.restoredAt, c.restoredAt) << c.name;
        EXPECT_EQ(after.volumeRoot, "/media/u/Card") << c.name;
        EXPECT_EQ(after.contentKey, "ck-" + path) << c.name;
    }
}

TEST_F(BinItemsFixture, ASidecarBinOfAClipWithoutARowRecordsItsPath) {
    sidecar::BinState s = state(true, 42, "staged");
    s.stagedPath = "/v/_DELETE/n.mov";
    s.reason = "dup";
    applySidecar("/v/dir/n.mov", s);
    const Row added = row("/v/dir/n.mov");
    EXPECT_EQ(added, (Row{"/v/dir/n.mov", std::nullopt, std::nullopt, std::nullopt, "n.mov", "staged",
                          "/v/_DELETE/n.mov", 42, std::nullopt, "dup", "", std::nullopt, std::nullopt,
                          std::nullopt}));

    applySidecar("/v/dir/m.mov", state(false, 42));
    EXPECT_EQ(bin().binItemRow("/v/dir/m.mov"), std::nullopt);
}

TEST_F(BinItemsFixture, ReferenceReportCountsWhatRefersToTheClip) {
    DatabaseAssets(*db).upsert(testing::clip("/v/c.mov", 4096), std::chrono::system_clock::now());
    DatabaseAssets(*db).upsert(testing::clip("/v/other.mov"), std::chrono::system_clock::now());
    db->exec(R"sql(
        UPDATE assets SET notes = 'kept', rating = 4 WHERE id = '/v/c.mov';
        INSERT INTO subject_links (entity_id, asset_id, confirmed, created_at, updated_at)
            VALUES ('e1', '/v/c.mov', 1, 0, 0), ('e2', '/v/c.mov', 0, 0, 0), ('e3', '/v/other.mov', 1, 0, 0);
        INSERT INTO log_fields (asset_id, key, deleted, updated_at)
            VALUES ('/v/c.mov', 'a', 0, 0), ('/v/c.mov', 'b', 1, 0);
        INSERT INTO markers (id, asset_id, t_ms, deleted, created_at, updated_at)
            VALUES ('m1', '/v/c.mov', 0, 0, 0, 0), ('m2', '/v/c.mov', 5, 0, 0, 0), ('m3', '/v/c.mov', 9, 1, 0, 0);
        INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/v/c.mov', 'x', 'user', 0), ('/v/c.mov', 'y', 'ai', 0);
        INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text)
            VALUES ('/v/c.mov', 'en', 'm', 0, 1, 't');
        INSERT INTO ai_reasoning (asset_id, profile_id, status, created_at) VALUES ('/v/c.mov', 'p', 'ok', 0);
    )sql");
    const core::BinReferenceReport report = bin().binReferenceReport(core::AssetID("/v/c.mov"), {"Shoot"});
    EXPECT_EQ(report,
              (core::BinReferenceReport{{"Shoot"}, 1, 1, 2, 1, true, true, 1, 4, std::nullopt, 4096}));

    const auto bare = bin().binReferenceReport(core::AssetID("/v/other.mov"), {});
    EXPECT_EQ(bare.confirmedSubjects, 1);
    EXPECT_FALSE(bare.hasNotes);
    EXPECT_EQ(bare.rating, std::nullopt);

    db->close();
    core::BinReferenceReport namesOnly;
    namesOnly.projectNames = {"Shoot"};
    EXPECT_EQ(bin().binReferenceReport(core::AssetID("/v/c.mov"), {"Shoot"}), namesOnly);
}

TEST(BinItemsClosed, ThrowingOperationsNameThemselves) {
    auto db = Database::inMemory();
    db->runMigrations();
    db->close();
    struct Case {
        std::function<void()> call;
        std::string name;
    };
    const std::vector<Case> cases{
        {[&] { DatabaseBinItems(*db).upsertBinItem(item("/v/a.mov", 1)); }, "upsertBinItem"},
        {[&] { DatabaseBinItems(*db).deleteBinItem("/v/a.mov"); }, "deleteBinItem"},
        {[&] { DatabaseBinItems(*db).upsertBinItems({item("/v/a.mov", 1)}); }, "BEGIN"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), -1) << c.name;
            EXPECT_EQ(error.message(), "db closed") << c.name;
            EXPECT_EQ(error.sql(), c.name);
        }
    }
    EXPECT_EQ(DatabaseBinItems(*db).upsertBinItems({}), 0);
    EXPECT_FALSE(DatabaseBinItems(*db).markBinItemRestored("/v/a.mov", 1));
    EXPECT_EQ(
        DatabaseBinItems(*db).applyBinOutcome(
            outcome(core::BinIdentity("/v/a.mov", {}, {}, {}, {}), core::BinFileAction::purge, true), 1.0),
        std::nullopt);
    EXPECT_TRUE(DatabaseBinItems(*db).binItems(std::nullopt).empty());
}

} // namespace
} // namespace quillon::index
