#include "index/db/Database.h"
#include "index/db/IndexReadHealth.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseSubjectResolution.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/common/Text.h"

#include <algorithm>
#include <climits>
#include <map>

namespace quillon::index {
namespace {

using core::AssetID;
using core::Entity;
using core::JerseyBinding;
using Names = std::vector<std::string>;

class SubjectResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db->runMigrations();
        DatabaseAssets(*db).upsert(testing::clip("/media/a.mov"), std::chrono::system_clock::now());
        IndexReadHealth::shared().resetForTesting();
    }

    void run(std::string_view sql, const Names& texts = {}) {
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement statement(c, sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                statement.bindText(static_cast<int>(i) + 1, texts[i]);
            statement.stepDone();
        });
    }
    Entity person(const std::string& id, const std::string& name, std::optional<JerseyBinding> binding = {},
                  std::string kind = "person") {
        Entity e(id, std::move(kind), name, {}, "", std::move(binding), false, core::unixTime(1),
                 core::unixTime(1));
        people().upsertEntity(e);
        return e;
    }
    void rosterWith(const std::string& id, const std::string& team,
                    const std::vector<std::pair<int, Names>>& rows) {
        run("INSERT INTO rosters (id, name, team, created_at, updated_at) VALUES (?, 'Roster ' || ?, ?, 0, "
            "0)",
            {id, id, team});
        for (const auto& [number, names] : rows)
            for (const auto& name : names)
                run("INSERT INTO roster_entries (roster_id, number, name, position) VALUES (?, " +
                        std::to_string(number) + ", ?, 'Wing')",
                    {id, name});
    }
    Names people(const Names& values, const Names& scope = {}) {
        return resolution().confirmEntityLinks(values, Entity::kindPerson, scope, true, a,
                                               std::string("proj"));
    }
    std::int64_t confirmedLinkState(const std::string& entityID) {
        for (const auto& link : people().subjectLinks(entityID, std::nullopt, false))
            if (link.assetID == a) return link.confirmed;
        return 99;
    }
    std::vector<Entity> minted(const std::vector<Entity>& before) {
        std::vector<Entity> out;
        for (const Entity& e : people().entities(true))
            if (std::none_of(before.begin(), before.end(), [&](const Entity& b) { return b.id == e.id; }))
                out.push_back(e);
        return out;
    }

    DatabaseEntities people() { return DatabaseEntities(*db); }
    DatabaseSubjectResolution resolution() { return DatabaseSubjectResolution(*db); }

    std::shared_ptr<Database> db = Database::inMemory();
    const AssetID a{"/media/a.mov"};
};

TEST_F(SubjectResolutionTest, KeywordsLinkExistingEntitiesOnceIgnoringCase) {
    const Entity zoe = person("e1", "Zo\xC3\xAB Ball"); // composed ë
    const Entity rex = person("e2", "Rex", {}, "item");
    run("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, created_at, "
        "updated_at) "
        "VALUES ('e2', ?, -1, 0.4, 0, 1, 1)",
        {a.rawValue()});

    // Decomposed and upper-cased; aliases are not consulted; unknown names are skipped.
    EXPECT_EQ(resolution().linkExistingSubjects(
                  {" ZOE\xCC\x88 BALL ", "unknown", "", "rex", "Zo\xC3\xAB ball"}, a, "P9"),
              (Names{"Zo\xC3\xAB Ball", "Rex"}));
    EXPECT_EQ(confirmedLinkState("e1"), 1);
    EXPECT_EQ(confirmedLinkState("e2"), 1) << "a rejected link becomes confirmed";
    EXPECT_EQ(people().subjectLinks("e1", "p9", false).size(), 1u);
    EXPECT_TRUE(resolution().linkExistingSubjects({"zoë ball"}, a, "p9").empty()) << "already confirmed";
    EXPECT_TRUE(resolution().linkExistingSubjects({" ", "\n"}, a, "p9").empty());
    EXPECT_EQ(db->rosterGeneration(), 2) << "linking mints nothing";
}

TEST_F(SubjectResolutionTest, JerseyNumbersResolveThroughPeopleAndRosters) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, Names>> roster;
        std::vector<Entity> existing;
        Names want;
        std::optional<JerseyBinding> mintedBinding; // only when a person is minted
        bool mints;
    };
    const std::vector<Case> cases{
        {"athlete with an entity",
         {{23, {"Ann Lee"}}},
         {Entity("e1", "person", "ann lee", {}, "", {}, false, {}, {})},
         {"ann lee"},
         std::nullopt,
         false},
        {"athlete without an entity", {{23, {"Ann Lee"}}}, {}, {"Ann Lee"}, JerseyBinding{23, "Hawks"}, true},
        {"no roster lists the number", {{5, {"Bo"}}}, {}, {"23"}, JerseyBinding{23, std::nullopt}, true},
        {"two athletes wear it", {{23, {"Ann", "Cy"}}}, {}, {"23"}, std::nullopt, true},
        {"one person already wears it",
         {{23, {"Ann Lee"}}},
         {Entity("e1", "person", "Dee", {}, "", JerseyBinding{23, {}}, false, {}, {})},
         {"Dee"},
         std::nullopt,
         false},
        {"two persons already wear it",
         {{23, {"Ann Lee"}}},
         {Entity("e1", "person", "Dee", {}, "", JerseyBinding{23, {}}, false, {}, {}),
          Entity("e2", "person", "Eve", {}, "", JerseyBinding{23, {}}, false, {}, {})},
         {"23"},
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db = Database::inMemory();
        SetUp();
        rosterWith("r1", "Hawks", c.roster);
        for (const Entity& e : c.existing)
            people().upsertEntity(e);
        const auto before = people().entities(true);
        const auto generation = db->rosterGeneration();

        EXPECT_EQ(people({"23"}), c.want);
        const auto fresh = minted(before);
        ASSERT_EQ(fresh.size(), c.mints ? 1u : 0u);
        EXPECT_EQ(db->rosterGeneration(), generation + (c.mints ? 1 : 0));
        if (c.mints) {
            EXPECT_EQ(fresh[0].kind, "person");
            EXPECT_EQ(fresh[0].name, c.want[0]);
            EXPECT_EQ(fresh[0].jerseyBinding, c.mintedBinding);
            EXPECT_EQ(fresh[0].id, core::text::lowercased(fresh[0].id));
            EXPECT_EQ(confirmedLinkState(fresh[0].id), 1);
        }
        EXPECT_EQ(
            db->queryInt("SELECT COUNT(*) FROM subject_links WHERE confirmed = 1 AND project_id = 'proj'"),
            1);
    }
}

TEST_F(SubjectResolutionTest, MintedPersonsTakeTheirBindingFromTheRosterByName) {
    rosterWith("r1", "", {{9, {"Cy Young"}}, {4, {"Di"}}, {5, {"Di"}}});
    people({"cy young", "Di", "23a"});
    std::map<std::string, std::optional<JerseyBinding>> bindings;
    for (const Entity& e : people().entities(false))
        bindings[e.name] = e.jerseyBinding;
    const std::map<std::string, std::optional<JerseyBinding>> want{
        {"cy young", JerseyBinding{9, "Roster r1"}}, {"Di", std::nullopt}, {"23a", std::nullopt}};
    EXPECT_EQ(bindings, want);
}

TEST_F(SubjectResolutionTest, KindComesFromASingleScopeAndRepeatsLinkOnce) {
    struct Case {
        Names scope;
        const char* wantKind;
    };
    const std::vector<Case> cases{
        {{" Place "}, "place"}, {{"Place", "Team"}, "item"}, {{" \t"}, "item"}, {{}, "item"}};
    for (const Case& c : cases) {
        db = Database::inMemory();
        SetUp();
        const Names linked =
            resolution().confirmEntityLinks({"Old Mill", " old mill ", "OLD MILL", "Bridge"},
                                            Entity::kindItem, c.scope, false, a, std::nullopt);
        EXPECT_EQ(linked, (Names{"Old Mill", "Bridge"}));
        const auto all = people().entities(true);
        ASSERT_EQ(all.size(), 2u);
        for (const Entity& e : all) {
            EXPECT_EQ(e.kind, c.wantKind);
            EXPECT_FALSE(e.jerseyBinding);
        }
        EXPECT_EQ(db->rosterGeneration(), 2);
        EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM tags WHERE source = 'subject'"), 2);
    }
}

TEST_F(SubjectResolutionTest, UnusualTextsNeverCrashAndRoundTrip) {
    const std::string longName(200'000, 'x');
    const Names texts{"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                      "bad \xFF\xFE bytes",
                      longName,
                      "9223372036854775808",
                      "-9223372036854775808",
                      "\xE2\x80\x83"};
    const Names linked = people(texts);
    ASSERT_EQ(linked.size(), 5u); // the em space alone trims to nothing
    EXPECT_EQ(linked[2], longName);
    // Out of the 64-bit range: a name, not a number; the lowest value is a number without a roster.
    std::map<std::string, std::optional<JerseyBinding>> bindings;
    for (const Entity& e : people().entities(false))
        bindings[e.name] = e.jerseyBinding;
    EXPECT_EQ(bindings.at("9223372036854775808"), std::nullopt);
    EXPECT_EQ(bindings.at("-9223372036854775808"), (JerseyBinding{INT64_MIN, std::nullopt}));
    // Everything minted is found again (by name or by its number) and nothing is minted twice.
    EXPECT_EQ(people(texts), linked);
    EXPECT_EQ(people().entities(false).size(), 5u);
}

TEST_F(SubjectResolutionTest, ClosedIndexMintsNothing) {
    db->close();
    EXPECT_TRUE(resolution().linkExistingSubjects({"Ann"}, a, "p").empty());
    EXPECT_TRUE(people({"  "}).empty());
    try {
        people({"Ann"});
        FAIL() << "minting on a closed index";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.message(), "db closed");
        EXPECT_EQ(e.sql(), "upsertEntity");
    }
    EXPECT_EQ(db->rosterGeneration(), 0);
}

TEST_F(SubjectResolutionTest, FailedRosterReadsDegradeToNobodyAndAreRecorded) {
    person("e1", "Ann");
    rosterWith("r1", "", {{23, {"Cy Young"}}, {9, {"Bo"}}});
    run("DROP TABLE roster_entries");
    // Read, the roster would name 23 "Cy Young" and bind Bo to 9; unread, nobody wears 23 and Bo has
    // no binding. Everything is still minted and linked.
    EXPECT_EQ(people({"Ann", "23", "Bo"}), (Names{"Ann", "23", "Bo"}));
    std::map<std::string, std::optional<JerseyBinding>> bindings;
    for (const Entity& e : people().entities(false))
        bindings[e.name] = e.jerseyBinding;
    const std::map<std::string, std::optional<JerseyBinding>> want{
        {"Ann", std::nullopt}, {"23", JerseyBinding{23, std::nullopt}}, {"Bo", std::nullopt}};
    EXPECT_EQ(bindings, want);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM subject_links WHERE confirmed = 1"), 3);
    Names sites;
    for (const auto& failure : IndexReadHealth::shared().recentFailures())
        sites.push_back(failure.site);
    EXPECT_EQ(sites,
              (Names{"logResolve.rosterAthletes", "logResolve.mintRoster", "logResolve.jerseyBinding"}));

    // Inside a caller's transaction nothing is committed on its behalf.
    db->exec("BEGIN");
    EXPECT_EQ(people({"Di"}), Names{"Di"});
    db->exec("ROLLBACK");
    EXPECT_EQ(people().entities(true).size(), 3u);
}

TEST_F(SubjectResolutionTest, FailedLinkReadCountsAsNoLinks) {
    person("e1", "Ann");
    ASSERT_EQ(resolution().linkExistingSubjects({"Ann"}, a, "p"), Names{"Ann"});
    // Steps: the live entities (one row, then done), then the entity's links.
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_IOERR});
    // The confirmed link goes unseen: the entity is confirmed again and reported.
    EXPECT_EQ(resolution().linkExistingSubjects({"ann"}, a, "p"), Names{"Ann"});
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(confirmedLinkState("e1"), 1);
    EXPECT_EQ(people().subjectLinks("e1", std::nullopt, false).size(), 1u);
    const auto failures = IndexReadHealth::shared().recentFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].site, "logResolve.subjectLinks");
}

TEST_F(SubjectResolutionTest, LookupCodesOfRosterTablesResolveToTheRostersAthletes) {
    rosterWith("r1", "Hawks", {{7, {"Zed", "Amy"}}, {8, {"Bo"}}});
    rosterWith("r2", "Owls", {{7, {"Cy"}}});
    core::LookupTable rosterTable;
    rosterTable.rosterID = "r1";
    struct Case {
        const char* code;
        Names want;
    };
    const std::vector<Case> cases{
        {"7", {"Amy", "Zed"}},
        {" \t+7 ", {"Amy", "Zed"}},
        {"07", {"Amy", "Zed"}},
        {"7a", {}},
        {"7\n", {}},
        {"", {}},
        {"-", {}},
        {"99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        Names got;
        for (const auto& hit : resolution().resolveLookup(rosterTable, c.code)) {
            EXPECT_EQ(hit.code, "7");
            EXPECT_EQ(hit.detail, "Wing");
            got.push_back(hit.value);
        }
        EXPECT_EQ(got, c.want) << "code '" << c.code << "'";
    }

    core::LookupTable plain(core::LookupTable::Init{
        "t", "Teams", "code", "value", {}, {}, {{{"code", "7"}, {"value", "Seven"}}}, std::nullopt});
    EXPECT_EQ(resolution().resolveLookup(plain, " 7 "), plain.resolveInline(" 7 "));
    EXPECT_EQ(resolution().resolveLookup(plain, " 7 ").size(), 1u);
}

} // namespace
} // namespace quillon::index
