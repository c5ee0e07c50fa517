#include "index/db/Database.h"
#include "index/tables/library/DatabaseProjectMembers.h"

#include "index/IndexTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

namespace quillon::index {
namespace {

using Ref = DatabaseProjectMembers::ProjectMemberRef;

core::UnixTime at(double seconds) {
    return core::unixTime(seconds);
}

core::ProjectMember member(std::string id, std::optional<std::string> key, std::string pathHint,
                           std::string orderKey, double updatedAt, std::optional<std::string> pinKind = {},
                           bool deleted = false) {
    return core::ProjectMember(id, std::move(key), std::move(pathHint), std::move(orderKey), std::nullopt,
                               std::move(pinKind), deleted, at(0), at(updatedAt));
}

core::ClipProject project(std::vector<core::ProjectMember> members, bool deleted = false) {
    core::ClipProject::Init init;
    init.id = "P1";
    init.name = "Shoot";
    init.deleted = deleted;
    init.members = std::move(members);
    return core::ClipProject(std::move(init));
}

std::vector<std::string> keysOf(const std::vector<Ref>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs)
        out.push_back(r.contentKey);
    return out;
}

TEST(ProjectMemberRefs, OneReferencePerKeyTheLatestWinsAndTheFirstOnATie) {
    struct Case {
        const char* name;
        double first;
        double second;
        const char* expectedHint;
    };
    for (const auto& c : {Case{"later second", 5, 7, "/b.mov"}, Case{"later first", 7, 5, "/a.mov"},
                          Case{"tie", 5, 5, "/a.mov"}}) {
        // Member order is by order key, so "a" comes before "b" whatever the ids say.
        const auto refs = DatabaseProjectMembers::projectMemberRefs(
            project({member("z", "k", "/a.mov", "a", c.first), member("y", "k", "/b.mov", "b", c.second)}));
        ASSERT_EQ(refs.size(), 1u) << c.name;
        EXPECT_EQ(refs[0].pathHint, c.expectedHint) << c.name;
        EXPECT_EQ(refs[0].updatedAt, at(std::max(c.first, c.second))) << c.name;
    }
}

TEST(ProjectMemberRefs, LeavesOutExclusionsDeletedMembersAndMissingKeysAndSortsByKey) {
    const auto p = project({
        member("1", "k3", "/c.mov", "a", 1),
        member("2", "kx", "/x.mov", "b", 1, std::string("exclude")),
        member("3", "kd", "/d.mov", "c", 1, std::nullopt, true),
        member("4", std::nullopt, "/n.mov", "d", 1),
        member("5", "", "/e.mov", "e", 1),
        member("6", "k1", "", "f", 1, std::string("pin")),
        member("7", "K2", "/k.mov", "g", 1),
    });
    const auto refs = DatabaseProjectMembers::projectMemberRefs(p);
    EXPECT_EQ(keysOf(refs), (std::vector<std::string>{"K2", "k1", "k3"}));
    EXPECT_EQ(refs[1].pathHint, std::nullopt); // an empty hint reads as none
    EXPECT_TRUE(DatabaseProjectMembers::projectMemberRefs(project({member("1", "k", "/a.mov", "a", 1)}, true))
                    .empty());
}

TEST(Chunked, SlicesInOrderWithTheRestLast) {
    struct Case {
        std::vector<std::string> values;
        std::size_t size;
        std::vector<std::vector<std::string>> expected;
    };
    const std::vector<Case> cases{
        {{"a", "b", "c", "d", "e"}, 2, {{"a", "b"}, {"c", "d"}, {"e"}}},
        {{"a", "b"}, 2, {{"a", "b"}}},
        {{"a", "b"}, 5, {{"a", "b"}}},
        {{}, 3, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseProjectMembers::chunked(c.values, c.size), c.expected);
    EXPECT_THROW(DatabaseProjectMembers::chunked({"a"}, 0), std::invalid_argument);
}

class ProjectMembersFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
    }
    DatabaseProjectMembers members() { return DatabaseProjectMembers(*db); }
    std::shared_ptr<Database> db;
};

TEST_F(ProjectMembersFixture, ReplacesTheCacheWholeUnderTheLowerCasedID) {
    members().upsertProjectMembers("ABC", {{"a", "/a.mov", at(1.5)}, {"b", std::nullopt, at(2)}});
    members().upsertProjectMembers("abc", {{"b", "/b.mov", at(3)}});
    const std::vector<Ref> expected{{"b", "/b.mov", at(3)}};
    EXPECT_EQ(members().projectMembers("abc"), expected);
    EXPECT_EQ(members().projectMembers("ABC"), expected);
    EXPECT_EQ(db->queryString("SELECT project_id FROM project_members"), "abc");

    members().upsertProjectMembers("abc", {});
    EXPECT_TRUE(members().projectMembers("abc").empty());
}

TEST_F(ProjectMembersFixture, AFailedReplacementLeavesThePreviousRows) {
    members().upsertProjectMembers("p", {{"a", "/a.mov", at(1)}});
    const auto before = members().projectMembers("p");

    // A repeated content key fails the insert.
    EXPECT_THROW(members().upsertProjectMembers("p", {{"x", "/x.mov", at(2)}, {"x", "/y.mov", at(3)}}),
                 DatabaseError);
    EXPECT_EQ(members().projectMembers("p"), before);

    // So does a step that fails after the delete and first insert ran.
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_IOERR});
    try {
        members().upsertProjectMembers("p", {{"x", "/x.mov", at(2)}, {"y", "/y.mov", at(3)}});
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
        EXPECT_EQ(error.code(), SQLITE_IOERR);
    }
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(members().projectMembers("p"), before);
}

TEST_F(ProjectMembersFixture, ReadsByKeyAndByProject) {
    members().upsertProjectMembers("p2", {{"shared", "/s.mov", at(1)}, {"only2", "/o.mov", at(1)}});
    members().upsertProjectMembers("p1", {{"shared", "/s.mov", at(1)}});
    members().upsertProjectMembers("p3", {{"Shared", "/S.mov", at(1)}});

    EXPECT_EQ(members().projectIDs("shared"), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(members().projectIDs("SHARED"), std::vector<std::string>{}); // keys are not case-folded
    EXPECT_EQ(members().contentKeys(std::set<std::string>{"P1", "p2"}),
              (std::vector<std::string>{"only2", "shared"}));
    EXPECT_EQ(members().contentKeys("p3"), std::vector<std::string>{"Shared"});
    EXPECT_TRUE(members().contentKeys(std::set<std::string>{}).empty());

    const auto summaries = members().projectIDsWithCachedMembers();
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0], (DatabaseProjectMembers::ProjectMemberSummary{"p2", 2, "/o.mov"}));

    members().deleteProjectMembers("P2");
    EXPECT_EQ(members().projectIDs("shared"), std::vector<std::string>{"p1"});
}

TEST_F(ProjectMembersFixture, ContentKeysSpanMoreIDsThanOneStatementTakes) {
    std::set<std::string> ids;
    for (int i = 0; i <= 400; ++i)
        ids.insert(fmt::format("p{:03}", i));
    members().upsertProjectMembers("p000", {{"first", std::nullopt, at(1)}});
    members().upsertProjectMembers("p400", {{"last", std::nullopt, at(1)}, {"first", std::nullopt, at(1)}});
    EXPECT_EQ(members().contentKeys(ids), (std::vector<std::string>{"first", "last"}));
}

TEST_F(ProjectMembersFixture, NullColumnsReadAsNone) {
    db->exec("INSERT INTO project_members (project_id, content_key, path_hint, updated_at) "
             "VALUES ('p', 'k', NULL, NULL)");
    EXPECT_EQ(members().projectMembers("p"), (std::vector<Ref>{{"k", std::nullopt, at(0)}}));
    EXPECT_EQ(members().projectIDsWithCachedMembers(),
              (std::vector<DatabaseProjectMembers::ProjectMemberSummary>{{"p", 1, {}}}));
}

TEST_F(ProjectMembersFixture, AFailedReadStepThrowsInsteadOfAShortAnswer) {
    members().upsertProjectMembers("p", {{"a", std::nullopt, at(1)}, {"b", std::nullopt, at(1)}});
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_THROW(members().projectMembers("p"), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_THROW(members().contentKeys("p"), DatabaseError);
}

TEST(ProjectMembersIndexFile, CarriesAssetIndexOnlyForAnIndex) {
    testing::TempDir dir;
    Database empty(dir / "empty.db", Database::Options{});
    EXPECT_FALSE(DatabaseProjectMembers(empty).carriesAssetIndex());
    auto index = Database::inMemory();
    index->runMigrations();
    EXPECT_TRUE(DatabaseProjectMembers(*index).carriesAssetIndex());
    index->close();
    EXPECT_FALSE(DatabaseProjectMembers(*index).carriesAssetIndex());
}

TEST(ProjectMembersClosed, ReadsAreEmptyAndWritesDoNothing) {
    auto db = Database::inMemory();
    db->runMigrations();
    db->close();
    EXPECT_NO_THROW(DatabaseProjectMembers(*db).upsertProjectMembers("p", {{"a", std::nullopt, at(1)}}));
    EXPECT_NO_THROW(DatabaseProjectMembers(*db).deleteProjectMembers("p"));
    EXPECT_TRUE(DatabaseProjectMembers(*db).projectIDs("a").empty());
    EXPECT_TRUE(DatabaseProjectMembers(*db).contentKeys("p").empty());
    EXPECT_TRUE(DatabaseProjectMembers(*db).projectMembers("p").empty());
    EXPECT_TRUE(DatabaseProjectMembers(*db).projectIDsWithCachedMembers().empty());
}

} // namespace
} // namespace quillon::index
