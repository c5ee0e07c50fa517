#include "index/db/Database.h"
#include "index/db/IndexReadHealth.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseRosters.h"
#include "index/tables/people/DatabaseSubjectAnchors.h"
#include "index/tables/people/DatabaseSubjectResolution.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <unordered_set>

namespace quillon::index {
namespace {

using core::AssetID;
using core::Entity;
using core::JerseyBinding;

Entity entity(std::string id, std::string name, std::string kind = "person",
              std::optional<JerseyBinding> binding = std::nullopt, bool deleted = false) {
    return Entity(id, std::move(kind), std::move(name), {}, "", std::move(binding), deleted,
                  core::unixTime(100), core::unixTime(200));
}

class EntitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db->runMigrations();
        DatabaseAssets(*db).upsert(testing::clip("/media/a.mov"), std::chrono::system_clock::now());
        DatabaseAssets(*db).upsert(testing::clip("/media/b.mov"), std::chrono::system_clock::now());
    }

    // Runs fixed test SQL with text parameters.
    void run(std::string_view sql, const std::vector<std::string>& texts = {}) {
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement statement(c, sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                statement.bindText(static_cast<int>(i) + 1, texts[i]);
            statement.stepDone();
        });
    }
    std::set<std::string> subjectTags(const AssetID& id) {
        std::set<std::string> out;
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement statement(c, "SELECT tag FROM tags WHERE asset_id = ? AND source = 'subject'");
            statement.bindText(1, id.rawValue());
            while (statement.step())
                out.insert(statement.text(0));
        });
        return out;
    }
    void addRoster(const std::string& id, const std::string& name, const std::optional<std::string>& team,
                   const std::optional<std::string>& side = std::nullopt) {
        run("INSERT INTO rosters (id, name, team, side, created_at, updated_at) VALUES (?, ?, ?, ?, 0, 0)",
            {id, name, team.value_or(""), side.value_or("")});
        if (!team) run("UPDATE rosters SET team = NULL WHERE id = ?", {id});
        if (!side) run("UPDATE rosters SET side = NULL WHERE id = ?", {id});
    }
    void addEntry(const std::string& roster, int number, const std::string& name,
                  const std::string& position = "") {
        run("INSERT INTO roster_entries (roster_id, number, name, position) VALUES (?, " +
                std::to_string(number) + ", ?, NULLIF(?, ''))",
            {roster, name, position});
    }

    DatabaseEntities people() { return DatabaseEntities(*db); }

    std::shared_ptr<Database> db = Database::inMemory();
    const AssetID a{"/media/a.mov"};
    const AssetID b{"/media/b.mov"};
};

TEST_F(EntitiesTest, EntitiesRoundTripAndReplaceWholeRows) {
    Entity full("E1", "person", "Zoë \xF0\x9F\x8F\x80 O'Brien", {"Zo", "\"quoted\""}, "visual",
                JerseyBinding{23, "Rovers"}, false, core::unixTime(10.5), core::unixTime(20.25));
    const Entity plain = entity("e2", "", "item", JerseyBinding{7, std::nullopt});
    const Entity gone = entity("e0", "Old", "place", std::nullopt, true);
    for (const Entity& e : {full, plain, gone})
        people().upsertEntity(e);
    EXPECT_EQ(db->rosterGeneration(), 3);
    EXPECT_EQ(full.id, "e1");
    EXPECT_EQ(people().entities(true), (std::vector<Entity>{gone, full, plain}));
    EXPECT_EQ(people().entities(false), (std::vector<Entity>{full, plain}));

    // Empty aliases and mode are stored as NULL, not "[]" or "".
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM entities WHERE id = 'e2' AND aliases IS NULL AND "
                           "recognition_mode IS NULL"),
              1);

    // A write over an existing id replaces every column, created_at included.
    Entity replaced = full;
    replaced.name = "Zoe";
    replaced.aliases.clear();
    replaced.jerseyBinding.reset();
    replaced.createdAt = core::unixTime(1);
    replaced.deleted = true;
    people().upsertEntity(replaced);
    EXPECT_EQ(people().entities(true), (std::vector<Entity>{gone, replaced, plain}));
}

TEST_F(EntitiesTest, DamagedColumnsDegradeToDefaults) {
    struct Case {
        const char* aliases;
        const char* binding;
        std::vector<std::string> wantAliases;
        std::optional<JerseyBinding> wantBinding;
    };
    const std::vector<Case> cases{
        {"[\"a\",\"b\"]", "{\"number\":9}", {"a", "b"}, JerseyBinding{9, std::nullopt}},
        {"[\"a\",1]", "{\"number\":9,\"scope\":\"X\"}", {}, JerseyBinding{9, "X"}},
        {"not json", "5", {}, std::nullopt},
        {"{}", "{\"scope\":\"X\"}", {}, std::nullopt},
        {"[]", "{\"number\":\"7\"}", {}, std::nullopt},
        {"[\"\xFF\"]", "[", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        run("DELETE FROM entities");
        run("INSERT INTO entities (id, kind, name, aliases, deleted, created_at, updated_at, jersey_binding) "
            "VALUES ('X', 'place', 'P', ?, 0, 1, 2, ?)",
            {c.aliases, c.binding});
        const auto rows = people().entities(false);
        ASSERT_EQ(rows.size(), 1u) << c.aliases;
        EXPECT_EQ(rows[0].id, "x");
        EXPECT_EQ(rows[0].jerseyBinding, c.wantBinding) << c.binding;
        if (std::string_view(c.aliases) == "[\"\xFF\"]") {
            EXPECT_LE(rows[0].aliases.size(), 1u); // invalid bytes: read or dropped, never a crash
        } else {
            EXPECT_EQ(rows[0].aliases, c.wantAliases) << c.aliases;
        }
    }
}

TEST_F(EntitiesTest, ClosedOrFailingIndexIsNeverAnEmptySuccessForWrites) {
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    const auto readError = [&] {
        try {
            people().entities(false);
        } catch (const DatabaseError& e) {
            return e.code();
        }
        return 0;
    }();
    EXPECT_EQ(readError, SQLITE_IOERR) << "a failed read must not look like an empty list";

    db->close();
    EXPECT_TRUE(people().entities(true).empty());
    EXPECT_TRUE(people().subjectLinks("e1", std::nullopt, false).empty());
    EXPECT_FALSE(people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt));
    EXPECT_EQ(people().rosterAthletes(7), DatabaseEntities::RosterAthletes{});
    EXPECT_TRUE(people().numberedSubjects(a).empty());
    try {
        people().upsertEntity(entity("e1", "Ann"));
        FAIL() << "upsert on a closed index";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::execFailed);
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.message(), "db closed");
        EXPECT_EQ(e.sql(), "upsertEntity");
    }
    EXPECT_EQ(db->rosterGeneration(), 0);
}

TEST_F(EntitiesTest, ConfirmingMakesAnyLinkConfirmedAndKeepsWhatWasNotGiven) {
    struct Case {
        const char* name;
        std::optional<int> state; // none: no row before
        std::optional<std::int64_t> bestGiven;
        std::optional<std::string> projectGiven;
        std::int64_t wantBest;
        std::optional<std::string> wantProject;
        double wantConfidence;
    };
    const std::vector<Case> cases{
        {"new, no best frame", std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, 0},
        {"new, with best frame", std::nullopt, 1500, "P1", 1500, "p1", 0},
        {"suggestion", 0, std::nullopt, std::nullopt, 800, "old", 0.7},
        {"rejected", -1, 40, std::nullopt, 40, "old", 0.7},
        {"confirmed", 1, std::nullopt, "new", 800, "new", 0.7},
    };
    for (const Case& c : cases) {
        run("DELETE FROM subject_links");
        if (c.state)
            run("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, "
                "project_id, "
                "created_at, updated_at) VALUES ('e1', ?, " +
                    std::to_string(*c.state) + ", 0.7, 800, 'old', 5, 5)",
                {a.rawValue()});
        EXPECT_TRUE(people().confirmSubjectPresence("E1", a, c.bestGiven, c.projectGiven)) << c.name;
        const auto links = people().subjectLinks("e1", std::nullopt, false);
        ASSERT_EQ(links.size(), 1u) << c.name;
        EXPECT_EQ(links[0].confirmed, 1) << c.name;
        EXPECT_EQ(links[0].bestTMs, c.wantBest) << c.name;
        EXPECT_EQ(links[0].projectID, c.wantProject) << c.name;
        EXPECT_EQ(links[0].confidence, c.wantConfidence) << c.name;
        if (c.state) {
            EXPECT_EQ(core::unixSeconds(links[0].createdAt), 5) << c.name;
        }
    }
}

TEST_F(EntitiesTest, TagMirrorFollowsConfirmedNamedEntities) {
    people().upsertEntity(entity("e1", "Ann"));
    people().upsertEntity(entity("e2", ""));
    people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt);
    people().confirmSubjectPresence("e2", a, std::nullopt, std::nullopt);
    EXPECT_EQ(subjectTags(a), (std::set<std::string>{"subject:Ann"}));
    EXPECT_TRUE(subjectTags(b).empty());

    // A stale variant in another letter case goes; the wanted tag survives the case-blind delete.
    run("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES (?, 'subject:ANN', 'subject', 0)",
        {a.rawValue()});
    people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt);
    EXPECT_EQ(subjectTags(a), (std::set<std::string>{"subject:Ann"}));

    // Renamed: the old tag is replaced; a tag of another source is left alone.
    run("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES (?, 'subject:Ann', 'user', 0)",
        {a.rawValue()});
    people().upsertEntity(entity("e1", "Anna"));
    people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt);
    EXPECT_EQ(subjectTags(a), (std::set<std::string>{"subject:Anna"}));
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM tags WHERE source = 'user' AND tag = 'subject:Ann'"), 1);
}

TEST_F(EntitiesTest, RemovingALinkLeavesTheMirrorToItsOwnReconcile) {
    people().upsertEntity(entity("E1", "Ann"));
    EXPECT_EQ(people().entity("e1")->name, "Ann");
    EXPECT_EQ(people().entity("E1")->id, "e1");
    EXPECT_FALSE(people().entity("e9"));
    people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt);
    run("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, created_at, updated_at) "
        "VALUES ('e1', ?, 0, 0.5, 0, 0, 0)",
        {b.rawValue()});
    EXPECT_EQ(people().assetIDsWithConfirmedSubjectLinks(), (std::unordered_set<AssetID>{a}));

    EXPECT_TRUE(people().removeSubjectLink("E1", a));
    EXPECT_FALSE(people().removeSubjectLink("e1", a)) << "nothing left to delete";
    EXPECT_EQ(subjectTags(a), (std::set<std::string>{"subject:Ann"})) << "the delete alone keeps the tags";
    EXPECT_TRUE(people().assetIDsWithConfirmedSubjectLinks().empty()) << "an undecided link is not confirmed";
    EXPECT_TRUE(people().reconcileSubjectTagMirror(a));
    EXPECT_TRUE(subjectTags(a).empty());
    EXPECT_FALSE(people().reconcileSubjectTagMirror(a)) << "already in line";
}

TEST_F(EntitiesTest, SubjectAnchorsFilterByEntityClipAndProjectWithProposalsAndOptionalTombstones) {
    const auto add = [&](const std::string& id, const std::string& entity, const AssetID& clip, const std::string& project,
                         const std::string& pending, const std::string& deleted) {
        run("INSERT INTO subject_anchors (id, entity_id, asset_id, project_id, pending, deleted, created_at, updated_at) "
            "VALUES (?, ?, ?, NULLIF(?, ''), ?, ?, 0, 0)",
            {id, entity, clip.rawValue(), project, pending, deleted});
    };
    add("a3", "e1", a, "p1", "0", "0");
    add("a1", "e1", b, "", "1", "0");
    add("a2", "e1", a, "", "0", "1");
    add("a4", "e2", a, "p1", "0", "0");
    const auto ids = [&](std::optional<std::string> entity, std::optional<AssetID> clip, std::optional<std::string> project,
                         bool deleted) {
        std::vector<std::string> out;
        for (const auto& anchor : DatabaseSubjectAnchors(*db).subjectAnchors(entity, clip, project, deleted))
            out.push_back(anchor.id + (anchor.pending ? "?" : ""));
        return out;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids("E1", std::nullopt, std::nullopt, false), (Ids{"a1?", "a3"})) << "by id, proposals included";
    EXPECT_EQ(ids("e1", std::nullopt, std::nullopt, true), (Ids{"a1?", "a2", "a3"}));
    EXPECT_EQ(ids(std::nullopt, a, std::nullopt, false), (Ids{"a3", "a4"}));
    EXPECT_EQ(ids("e1", a, "p1", false), (Ids{"a3"}));
    EXPECT_EQ(ids(std::nullopt, std::nullopt, "p2", true), Ids{});
}

TEST_F(EntitiesTest, AFailedTagMirrorUndoesTheConfirmation) {
    people().upsertEntity(entity("e1", "Ann"));
    // The link insert runs; the mirror's first read fails.
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_THROW(people().confirmSubjectPresence("e1", a, std::nullopt, std::nullopt), DatabaseError);
    EXPECT_TRUE(people().subjectLinks("e1", std::nullopt, false).empty());
    EXPECT_TRUE(subjectTags(a).empty());
}

TEST_F(EntitiesTest, SubjectLinksFilterAndOrder) {
    const auto link = [&](const AssetID& id, const std::string& entityID, int state,
                          const std::string& confidence, const std::string& project) {
        run("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, project_id, "
            "created_at, updated_at) VALUES (?, ?, " +
                std::to_string(state) + ", " + confidence + ", 0, NULLIF(?, ''), 1, 2)",
            {entityID, id.rawValue(), project});
    };
    link(a, "e1", -1, "0.9", "p1");
    link(b, "e1", 0, "0.9", "p2");
    DatabaseAssets(*db).upsert(testing::clip("/media/c.mov"), std::chrono::system_clock::now());
    link(AssetID("/media/c.mov"), "e1", 0, "0.95", "");
    link(a, "e2", 0, "0.99", "p1");

    const auto ids = [](const std::vector<SubjectLink>& links) {
        std::vector<std::string> out;
        for (const auto& l : links)
            out.push_back(l.assetID.rawValue());
        return out;
    };
    EXPECT_EQ(ids(people().subjectLinks("E1", std::nullopt, false)),
              (std::vector<std::string>{"/media/c.mov", "/media/a.mov", "/media/b.mov"}));
    EXPECT_EQ(ids(people().subjectLinks("e1", std::nullopt, true)),
              (std::vector<std::string>{"/media/c.mov", "/media/b.mov"}));
    EXPECT_EQ(ids(people().subjectLinks("e1", "P1", false)), (std::vector<std::string>{"/media/a.mov"}));
    EXPECT_TRUE(people().subjectLinks("e1", "p1", true).empty());
}

TEST_F(EntitiesTest, RosterAthletesAndBindingsByNumberAndName) {
    addRoster("r1", "  Blues  ", std::nullopt, "B");
    addRoster("r2", "Alpha Squad", std::string("  Rovers "), "A");
    addRoster("r3", "Zeta", std::string(""));
    addEntry("r1", 7, "\xC3\x89lodie Martin", "GK"); // "Élodie" composed
    addEntry("r2", 7, "  E\xCC\x81LODIE MARTIN ");   // decomposed, other case
    addEntry("r2", 7, "Bo");
    addEntry("r1", 9, "Cy");
    addEntry("r3", 9, "Cy");
    addEntry("r3", 11, "Di");
    addEntry("r1", 12, "Di");
    addEntry("r1", 0, "Ed");

    // One athlete per canonical, case-blind name, in roster order (side A first); scope from the first
    // roster with a team or a name.
    const auto seven = people().rosterAthletes(7);
    EXPECT_EQ(seven.names, (std::vector<std::string>{"E\xCC\x81LODIE MARTIN", "Bo"}));
    EXPECT_EQ(seven.scope, "Rovers");
    // A roster without side sorts first; its empty team gives way to its name.
    EXPECT_EQ(people().rosterAthletes(9), (DatabaseEntities::RosterAthletes{{"Cy"}, "Zeta"}));
    EXPECT_EQ(people().rosterAthletes(42), DatabaseEntities::RosterAthletes{});

    struct Case {
        const char* name;
        std::optional<JerseyBinding> want;
    };
    const std::vector<Case> cases{
        {"bo", JerseyBinding{7, "Rovers"}},
        {" \xC3\xA9lodie martin\n", JerseyBinding{7, "Blues"}}, // same number on two rosters: first by name
        {"Cy", JerseyBinding{9, "Blues"}},
        {"Di", std::nullopt}, // two numbers
        {"Ed", std::nullopt}, // number 0
        {"Nobody", std::nullopt},
        {" \t ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(people().rosterJerseyBinding(c.name), c.want) << c.name;

    const auto rosters = [](const std::vector<DatabaseEntities::RosterMatch>& matches) {
        std::vector<std::string> out;
        for (const auto& m : matches)
            out.push_back(m.rosterID + ":" + m.name);
        return out;
    };
    const std::vector<std::string> all{"r2:  E\xCC\x81LODIE MARTIN ", "r2:Bo", "r1:\xC3\x89lodie Martin"};
    EXPECT_EQ(rosters(people().athletesForJersey(7, std::nullopt)), all);
    EXPECT_EQ(rosters(people().athletesForJersey(7, std::vector<std::string>{})), all);
    EXPECT_EQ(rosters(people().athletesForJersey(7, std::vector<std::string>{"r1", "r3"})),
              (std::vector<std::string>{"r1:\xC3\x89lodie Martin"}));
    const auto gk = people().athletesForJersey(7, std::vector<std::string>{"r1"});
    ASSERT_EQ(gk.size(), 1u);
    EXPECT_EQ(gk[0],
              (DatabaseEntities::RosterMatch{"r1", "  Blues  ", "B", 7, "\xC3\x89lodie Martin", "GK"}));
}

TEST_F(EntitiesTest, NumberedSubjectsByFramesThenConfidenceThenNumber) {
    run("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) VALUES "
        "(?1, 23, 0.9, 5, 1), (?1, 7, 0.95, 5, 1), (?1, 11, 0.99, 2, 1), (?1, 4, 0.9, 5, 3), (?2, 1, 1, 9, "
        "1)",
        {a.rawValue(), b.rawValue()});
    std::vector<std::int64_t> numbers;
    for (const auto& row : people().numberedSubjects(a))
        numbers.push_back(row.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{7, 4, 23, 11}));
    EXPECT_EQ(people().numberedSubjects(a)[1],
              (DatabaseEntities::NumberedSubjectRow{4, 0.9, 5, core::unixTime(3)}));
}

TEST_F(EntitiesTest, PeopleWritesAnnounceWhatTheyCommitted) {
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });
    DatabaseRosters rosters(*db);
    DatabaseSubjectResolution resolution(*db);
    const DatabaseChange peopleOnly{TableGroup::people, {}};
    const DatabaseChange clipA{TableGroup::people, {a}};
    struct Case {
        const char* name;
        std::function<void()> write;
        std::vector<DatabaseChange> want;
    };
    const std::vector<Case> cases{
        {"entity", [&] { people().upsertEntity(entity("e1", "Ann")); }, {peopleOnly}},
        {"link", [&] { people().confirmSubjectPresence("e1", a, 5, std::nullopt); }, {clipA}},
        {"no name matches", [&] { resolution.linkExistingSubjects({"Nobody"}, a, "p"); }, {}},
        {"minted and linked",
         [&] { resolution.confirmEntityLinks({"Bea"}, "person", {}, false, a, "p"); },
         {clipA}},
        {"roster",
         [&] { rosters.createRoster("R", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r1", {}); },
         {peopleOnly}},
        {"entries",
         [&] {
             rosters.replaceRosterEntries({{7, "Cy", std::nullopt}}, "r1", {});
         },
         {peopleOnly}},
        {"update without a row",
         [&] {
             rosters.updateRoster({"absent", "X", {}, {}, {}, {}, {}, {}, {}}, {});
         },
         {}},
        {"delete without a row", [&] { rosters.deleteRoster("absent"); }, {}},
        {"delete", [&] { rosters.deleteRoster("r1"); }, {peopleOnly}},
        {"entities unchanged", [&] { rosters.mergeVaultManifestEntities(people().entities(true)); }, {}},
    };
    for (const Case& c : cases) {
        seen.clear();
        c.write();
        EXPECT_EQ(seen, c.want) << c.name;
    }
    // Two links in one transaction: one announcement of the clip.
    seen.clear();
    EXPECT_EQ(resolution.linkExistingSubjects({"ann", "BEA"}, b, "p"),
              (std::vector<std::string>{"Ann", "Bea"}));
    EXPECT_EQ(seen, (std::vector<DatabaseChange>{{TableGroup::people, {b}}}));
}

} // namespace
} // namespace quillon::index
