#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/tables/people/DatabaseRosters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace quillon::index {
namespace {

using Kind = DatabaseError::Kind;
using Entry = DatabaseRosters::RosterEntry;
using ManifestRoster = core::VaultManifest::Roster;

core::UnixTime at(double s) {
    return core::unixTime(s);
}

ManifestRoster manifestRoster(std::string id, std::string name, double created, double updated,
                              std::vector<ManifestRoster::Entry> entries) {
    ManifestRoster r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.team = "Owls";
    r.side = "offense";
    r.createdAt = at(created);
    r.updatedAt = at(updated);
    r.entries = std::move(entries);
    return r;
}

core::Entity entity(std::string id, std::string name, double created, double updated, bool deleted = false) {
    return core::Entity(id, "person", std::move(name), {}, "", std::nullopt, deleted, at(created),
                        at(updated));
}

class RostersTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
    }

    // Throws the DatabaseError of `op`, failing the test when there is none.
    static DatabaseError caught(const std::function<void()>& op) {
        try {
            op();
        } catch (const DatabaseError& error) {
            return error;
        }
        ADD_FAILURE() << "no DatabaseError thrown";
        return DatabaseError::noDataForRow();
    }

    std::string entityRow(const std::string& id) {
        return testing::withConnection(*db, [&](sqlite3* c) {
            Statement s(
                c, "SELECT name, aliases, deleted, created_at, updated_at, recognition_mode, jersey_binding "
                   "FROM entities WHERE id = ?");
            s.bindText(1, id);
            if (!s.step()) return std::string("(none)");
            std::string out;
            for (int i = 0; i < 7; ++i)
                out += (s.isNull(i) ? std::string("NULL") : s.text(i)) + (i < 6 ? "|" : "");
            return out;
        });
    }

    DatabaseRosters rosters() { return DatabaseRosters(*db); }

    std::shared_ptr<Database> db;
};

TEST_F(RostersTest, StoreOrdersAndStampsAsDocumented) {
    rosters().createRoster("b", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r-b", at(1));
    rosters().createRoster("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r-a2", at(3));
    const auto created = rosters().createRoster("A", "Owls", "football", "2026", "defense", "r-a1", at(2));
    EXPECT_EQ(created, (DatabaseRosters::Roster{
                           "r-a1", "A", "Owls", "football", "2026", "defense", at(2), at(2), {}}));

    std::vector<std::string> order;
    for (const auto& r : rosters().listRosters())
        order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string>{"r-a1", "r-a2", "r-b"})) << "name without case, then creation";
    EXPECT_EQ(rosters().roster("r-a1"), created);
    EXPECT_EQ(rosters().roster("missing"), std::nullopt);

    const auto generation = db->rosterGeneration();
    rosters().replaceRosterEntries({{12, "zed", std::nullopt}, {3, "Bo", "QB"}, {12, "Amy", std::nullopt}},
                                   "r-a1", at(9));
    EXPECT_EQ(rosters().rosterEntries("r-a1"),
              (std::vector<Entry>{{3, "Bo", "QB"}, {12, "Amy", std::nullopt}, {12, "zed", std::nullopt}}));
    EXPECT_EQ(rosters().roster("r-a1")->updatedAt, at(9));
    EXPECT_EQ(db->rosterGeneration(), generation + 1);

    DatabaseRosters::Roster edited = created;
    edited.name = "Renamed";
    edited.team = std::nullopt;
    edited.createdAt = at(77); // never written
    rosters().updateRoster(edited, at(10));
    EXPECT_EQ(rosters().roster("r-a1"),
              (DatabaseRosters::Roster{
                  "r-a1", "Renamed", std::nullopt, "football", "2026", "defense", at(2), at(10), {}}));
    edited.id = "missing";
    rosters().updateRoster(edited, at(11)); // no row: no error, no change
    EXPECT_EQ(rosters().listRosters().size(), 3u);
    EXPECT_EQ(db->rosterGeneration(), generation + 1) << "create and update do not raise it";

    rosters().deleteRoster("r-a1");
    EXPECT_EQ(rosters().roster("r-a1"), std::nullopt);
    EXPECT_TRUE(rosters().rosterEntries("r-a1").empty());
    EXPECT_EQ(db->rosterGeneration(), generation + 2);
}

TEST_F(RostersTest, EntryReplacementIsAllOrNone) {
    rosters().createRoster("R", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r", at(1));
    rosters().replaceRosterEntries({{1, "One", std::nullopt}}, "r", at(2));
    const auto generation = db->rosterGeneration();

    // Steps: delete, first insert, then the second insert fails.
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_IOERR});
    EXPECT_EQ(caught([&] {
                  rosters().replaceRosterEntries({{2, "Two", {}}, {3, "Three", {}}}, "r", at(5));
              }).kind(),
              Kind::stepFailed);
    EXPECT_EQ(rosters().rosterEntries("r"), (std::vector<Entry>{{1, "One", std::nullopt}}));
    EXPECT_EQ(rosters().roster("r")->updatedAt, at(2));

    // The second delete (the roster row) fails: the entries come back.
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_EQ(caught([&] { rosters().deleteRoster("r"); }).kind(), Kind::stepFailed);
    EXPECT_EQ(rosters().rosterEntries("r").size(), 1u);

    // A roster id without a row fails on its first insert (foreign key).
    EXPECT_EQ(caught([&] {
                  rosters().replaceRosterEntries({{4, "Four", {}}}, "ghost", at(5));
              }).kind(),
              Kind::stepFailed);
    EXPECT_EQ(db->rosterGeneration(), generation);

    rosters().replaceRosterEntries({}, "ghost", at(5)); // nothing to insert, nothing to stamp
    rosters().replaceRosterEntries({}, "r", at(6));
    EXPECT_TRUE(rosters().rosterEntries("r").empty());
    EXPECT_EQ(rosters().roster("r")->updatedAt, at(6));
    EXPECT_EQ(db->rosterGeneration(), generation + 2);
}

TEST_F(RostersTest, ClosedIndex) {
    db->close();
    const auto error = caught([&] {
        rosters().createRoster("R", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r", at(1));
    });
    EXPECT_EQ(error.kind(), Kind::execFailed);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.message(), "db closed");
    EXPECT_EQ(error.sql(), "createRoster");
    EXPECT_TRUE(rosters().listRosters().empty());
    EXPECT_TRUE(rosters().rosterEntries("r").empty());
    EXPECT_EQ(rosters().roster("r"), std::nullopt);
    rosters().updateRoster({}, at(1));
    rosters().replaceRosterEntries({}, "r", at(1));
    rosters().deleteRoster("r");
    EXPECT_EQ(db->rosterGeneration(), 0);
    EXPECT_TRUE(rosters().vaultManifestRosters().empty());
    EXPECT_EQ(rosters().mergeVaultManifestRosters({}), 0);
    EXPECT_EQ(
        caught([&] { rosters().mergeVaultManifestRosters({manifestRoster("r", "R", 1, 2, {})}); }).sql(),
        "createRoster");
    EXPECT_EQ(rosters().mergeVaultManifestEntities({entity("e", "E", 1, 1)}), 0);
}

TEST_F(RostersTest, ExportListsRostersWithTheirEntries) {
    rosters().createRoster("b", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r-b", at(1.25));
    rosters().createRoster("A", "Owls", std::nullopt, "2026", std::nullopt, "r-a", at(2));
    rosters().replaceRosterEntries({{9, "Nine", "WR"}, {1, "One", std::nullopt}}, "r-a", at(3.5));

    const auto out = rosters().vaultManifestRosters();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (ManifestRoster{"r-a",
                                      "A",
                                      "Owls",
                                      std::nullopt,
                                      "2026",
                                      std::nullopt,
                                      at(2),
                                      at(3.5),
                                      {{1, "One", std::nullopt}, {9, "Nine", "WR"}}}));
    EXPECT_EQ(out[1].id, "r-b");
    EXPECT_EQ(core::unixSeconds(out[1].createdAt), 1.25);
    EXPECT_TRUE(out[1].entries.empty());
}

TEST_F(RostersTest, MergeLetsTheNewerRosterWinWhole) {
    struct Case {
        const char* what;
        double manifestUpdated;
        bool replaced;
    };
    const std::vector<Case> cases{
        {"manifest newer", 200, true},
        {"manifest older", 50, false},
        {"same time keeps local", 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        rosters().createRoster("Local", "Home", std::nullopt, std::nullopt, std::nullopt, "r", at(10));
        rosters().replaceRosterEntries({{1, "Old", std::nullopt}}, "r", at(100));
        rosters().createRoster("Untouched", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "solo",
                               at(5));
        const auto generation = db->rosterGeneration();

        const auto count = rosters().mergeVaultManifestRosters({manifestRoster(
            "r", "Manifest", 1, c.manifestUpdated, {{7, "New", "K"}, {2, "Two", std::nullopt}})});
        EXPECT_EQ(count, c.replaced ? 1 : 0);
        const auto local = rosters().roster("r");
        ASSERT_TRUE(local);
        EXPECT_EQ(local->name, c.replaced ? "Manifest" : "Local");
        EXPECT_EQ(local->team, c.replaced ? std::optional<std::string>("Owls") : "Home");
        EXPECT_EQ(local->createdAt, at(10)) << "creation time stays local";
        EXPECT_EQ(local->updatedAt, at(c.replaced ? c.manifestUpdated : 100));
        EXPECT_EQ(rosters().rosterEntries("r"),
                  c.replaced ? (std::vector<Entry>{{2, "Two", std::nullopt}, {7, "New", "K"}})
                             : (std::vector<Entry>{{1, "Old", std::nullopt}}));
        EXPECT_EQ(rosters().roster("solo")->name, "Untouched");
        EXPECT_EQ(db->rosterGeneration(), generation + (c.replaced ? 1 : 0));
    }
}

TEST_F(RostersTest, MergeInsertsNewRostersAndToleratesRepeats) {
    const auto count = rosters().mergeVaultManifestRosters({
        manifestRoster("n", "New", 50, 80, {{4, "Four", std::nullopt}}),
        manifestRoster("n", "New again, older", 50, 70, {}),
        manifestRoster("n", "New again, newer", 50, 90, {{5, "Five", std::nullopt}}),
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(
        rosters().roster("n"),
        (DatabaseRosters::Roster{
            "n", "New again, newer", "Owls", std::nullopt, std::nullopt, "offense", at(50), at(90), {}}));
    EXPECT_EQ(rosters().rosterEntries("n"), (std::vector<Entry>{{5, "Five", std::nullopt}}));

    rosters().mergeVaultManifestRosters({manifestRoster("m", "M", 50, 80, {{1, "A", std::nullopt}})});
    EXPECT_EQ(rosters().roster("m")->createdAt, at(50));
    EXPECT_EQ(rosters().roster("m")->updatedAt, at(80));
}

// The merge decides from the local list: a failed read stops it before any write, and a failure
// inside one roster leaves that roster as it was (fields, time and entries together).
TEST_F(RostersTest, MergeFailuresLeaveNoHalfMergedRoster) {
    rosters().createRoster("Local", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r1", at(1));
    rosters().replaceRosterEntries({{1, "Old", std::nullopt}}, "r1", at(100));
    const auto generation = db->rosterGeneration();
    const std::vector<ManifestRoster> manifest{
        manifestRoster("r0", "Fresh", 10, 20, {{3, "Three", std::nullopt}}),
        manifestRoster("r1", "Manifest", 1, 200, {{7, "Seven", std::nullopt}, {8, "Eight", std::nullopt}}),
    };

    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // the local list's first row
    EXPECT_EQ(caught([&] { rosters().mergeVaultManifestRosters(manifest); }).kind(), Kind::stepFailed);
    EXPECT_EQ(rosters().listRosters().size(), 1u) << "nothing inserted";

    // List: a row and done (2); r0: insert, delete, insert, stamp (4); r1: update, delete, first insert,
    // then the second insert fails.
    std::vector<std::int32_t> steps(9, 0);
    steps.push_back(SQLITE_IOERR);
    db->setDebugForcedStepErrorsForTesting(steps);
    EXPECT_EQ(caught([&] { rosters().mergeVaultManifestRosters(manifest); }).kind(), Kind::stepFailed);
    EXPECT_EQ(rosters().rosterEntries("r0"), (std::vector<Entry>{{3, "Three", std::nullopt}}))
        << "merged before stays";
    const auto r1 = rosters().roster("r1");
    EXPECT_EQ(r1->name, "Local");
    EXPECT_EQ(r1->updatedAt, at(100));
    EXPECT_EQ(rosters().rosterEntries("r1"), (std::vector<Entry>{{1, "Old", std::nullopt}}));
    EXPECT_EQ(db->rosterGeneration(), generation + 1);

    EXPECT_EQ(rosters().mergeVaultManifestRosters(manifest), 1) << "a later merge completes it";
    EXPECT_EQ(rosters().roster("r1")->name, "Manifest");
}

TEST_F(RostersTest, EntityMergeWritesOnlyWhatChanges) {
    core::Entity local = entity("e1", "Local", 100, 200);
    local.aliases = {"L", "Lo"};
    local.jerseyBinding = core::JerseyBinding{12, "Owls"};
    local.recognitionMode = "visual";
    ASSERT_EQ(rosters().mergeVaultManifestEntities({local, entity("e2", "Two", 1, 50)}), 2);
    EXPECT_EQ(entityRow("e1"),
              "Local|[\"L\",\"Lo\"]|0|100.0|200.0|visual|{\"number\":12,\"scope\":\"Owls\"}");
    EXPECT_EQ(entityRow("e2"), "Two|NULL|0|1.0|50.0|NULL|NULL");
    const auto generation = db->rosterGeneration();

    struct Case {
        const char* what;
        core::Entity incoming;
        std::int64_t written;
        std::string row;
    };
    core::Entity older = entity("e2", "Older", 0.5, 40);
    const std::vector<Case> cases{
        {"identical", entity("e2", "Two", 1, 50), 0, "Two|NULL|0|1.0|50.0|NULL|NULL"},
        {"older, same creation", entity("e2", "Older", 1, 40), 0, "Two|NULL|0|1.0|50.0|NULL|NULL"},
        {"older with an earlier creation keeps local fields", older, 1, "Two|NULL|0|0.5|50.0|NULL|NULL"},
        {"tombstone at the same time wins", entity("e2", "Two", 1, 50, true), 1,
         "Two|NULL|1|0.5|50.0|NULL|NULL"},
        {"newer wins", entity("e2", "Newer", 1, 60), 1, "Newer|NULL|0|0.5|60.0|NULL|NULL"},
    };
    std::int64_t bumps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rosters().mergeVaultManifestEntities({c.incoming}), c.written);
        EXPECT_EQ(entityRow("e2"), c.row);
        bumps += c.written > 0 ? 1 : 0;
        EXPECT_EQ(db->rosterGeneration(), generation + bumps);
    }
    EXPECT_EQ(rosters().mergeVaultManifestEntities({}), 0);
}

TEST_F(RostersTest, EntityMergeFailures) {
    rosters().mergeVaultManifestEntities({entity("e1", "Local newer", 1, 500)});
    const auto generation = db->rosterGeneration();

    // A failed read of the local entities must not let an older manifest version overwrite them.
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_EQ(caught([&] {
                  rosters().mergeVaultManifestEntities({entity("e1", "Manifest older", 1, 100)});
              }).kind(),
              Kind::stepFailed);
    EXPECT_EQ(entityRow("e1"), "Local newer|NULL|0|1.0|500.0|NULL|NULL");
    EXPECT_EQ(db->rosterGeneration(), generation);

    // Read (a row, done), first write; the second write fails. The first stays and is announced.
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, SQLITE_IOERR});
    EXPECT_EQ(caught([&] {
                  rosters().mergeVaultManifestEntities({entity("e2", "A", 1, 1), entity("e3", "B", 1, 1)});
              }).kind(),
              Kind::stepFailed);
    EXPECT_EQ(entityRow("e2"), "A|NULL|0|1.0|1.0|NULL|NULL");
    EXPECT_EQ(entityRow("e3"), "(none)");
    EXPECT_EQ(db->rosterGeneration(), generation + 1);

    // Nor may a read that cannot even be prepared pass for an empty table.
    db->exec("ALTER TABLE entities RENAME TO entities_away");
    EXPECT_EQ(caught([&] {
                  rosters().mergeVaultManifestEntities({entity("e1", "Manifest older", 1, 100)});
              }).kind(),
              Kind::prepareFailed);
    db->exec("ALTER TABLE entities_away RENAME TO entities");
    EXPECT_EQ(entityRow("e1"), "Local newer|NULL|0|1.0|500.0|NULL|NULL");
}

} // namespace
} // namespace quillon::index
