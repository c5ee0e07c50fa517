#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/projects/ProjectStore.h"
#include "core/projects/SmartBinEvalScheduler.h"
#include "core/projects/SmartBinEvaluator.h"
#include "core/projects/SmartBinMigration.h"
#include "core/library/SmartCollectionStore.h"
#include "core/platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::TempDir;

namespace {

// ---- evaluator ------------------------------------------------------------------------------------

TEST(SmartBinEvaluator, CacheKeyKeepsAnAbsentScopeApartFromTheTextNil) {
    const std::string absent = SmartBinEvaluator::cacheKey("q", std::nullopt, 3, 10);
    EXPECT_EQ(absent, "q\x1F\x1Fnil\x1F"
                      "3\x1F"
                      "10");
    const std::string nil = SmartBinEvaluator::cacheKey("q", std::string("nil"), 3, 10);
    EXPECT_EQ(nil, "q\x1Fnil\x1F"
                   "3\x1F"
                   "10");
    EXPECT_NE(absent, nil);
    EXPECT_NE(SmartBinEvaluator::cacheKey("q", std::nullopt, 3, 11), absent);
    EXPECT_EQ(SmartBinEvaluator::cacheKey("q", std::nullopt, -1, 0), "q\x1F\x1Fnil\x1F-1\x1F"
                                                                     "0");
}

TEST(SmartBinEvaluator, ScopeIsAFolderNotAPrefix) {
    const std::optional<std::string> scope = "/Volumes/A/clips/";
    struct Case {
        const char* path;
        bool inside;
    };
    for (const Case& c :
         {Case{"/Volumes/A/clips", true}, Case{"/Volumes/A/clips/x.mov", true},
          Case{"/Volumes/A/clips/./sub/../y.mov", true}, Case{"/Volumes/A/clipsX/x.mov", false},
          Case{"/Volumes/A/Clips/x.mov", false}, Case{"/Volumes/A/x.mov", false}})
        EXPECT_EQ(SmartBinEvaluator::inScope(c.path, scope), c.inside) << c.path;
    EXPECT_TRUE(SmartBinEvaluator::inScope("/anything", std::nullopt));
    EXPECT_TRUE(SmartBinEvaluator::inScope("/anything", std::string(" \t\n")));
    EXPECT_TRUE(SmartBinEvaluator::inScope("/Volumes/A/clips/x", std::string("  /Volumes/A/clips  ")));
}

TEST(SmartBinEvaluator, ComposePutsPinsFirstAndDropsExcludes) {
    const AssetID a("a"), b("b"), c("c"), d("d");
    EXPECT_EQ(SmartBinEvaluator::compose({a, c, d}, {b, a}, {d}), (std::vector<AssetID>{b, a, c}));
    EXPECT_EQ(SmartBinEvaluator::compose({a, c}, {b}, {b}), (std::vector<AssetID>{a, c}));
    EXPECT_EQ(SmartBinEvaluator::compose({c, c, a}, {}, {}), (std::vector<AssetID>{c, a}));
    EXPECT_TRUE(LegacyCollectionGate::openIsAllowed(false));
    EXPECT_FALSE(LegacyCollectionGate::openIsAllowed(true));
}

// ---- scheduler ------------------------------------------------------------------------------------

TEST(SmartBinEvalScheduler, MostRecentRequestRunsFirstWithinTheLimit) {
    EXPECT_EQ(SmartBinEvalScheduler(0).maxConcurrent, 1);
    EXPECT_EQ(SmartBinEvalScheduler(-4).maxConcurrent, 1);

    SmartBinEvalScheduler s(2);
    EXPECT_TRUE(s.request("a"));
    EXPECT_TRUE(s.request("b"));
    EXPECT_TRUE(s.request("a"));
    EXPECT_FALSE(s.request("a"));
    EXPECT_EQ(s.pending, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(s.request("c"));
    EXPECT_EQ(s.next(), "c");
    EXPECT_EQ(s.next(), "a");
    EXPECT_EQ(s.next(), std::nullopt);
    EXPECT_EQ(s.workCount(), 3u);
    EXPECT_FALSE(s.request("a")); // running: not queued again
    s.finished("c");
    EXPECT_EQ(s.next(), "b");
    EXPECT_EQ(s.next(), std::nullopt);
    s.cancel("a"); // frees its slot at once
    EXPECT_TRUE(s.request("d"));
    EXPECT_EQ(s.next(), "d");
    s.request("e");
    s.cancel("e");
    EXPECT_TRUE(s.pending.empty());
}

// ---- saved collections ----------------------------------------------------------------------------

constexpr std::string_view kKey = "Quillon.smartCollections";

TEST(SmartCollectionStore, AddRenameUpdateRemovePersist) {
    auto defaults = UserDefaults::inMemory();
    SmartCollectionStore store(*defaults, std::string(kKey));
    EXPECT_FALSE(store.add("   ", "tag:x"));
    EXPECT_FALSE(store.add("Name", "\n"));
    EXPECT_FALSE(defaults->contains(kKey));

    const auto goals = store.add("  Goals ", " tag:goal ");
    ASSERT_TRUE(goals);
    EXPECT_EQ(goals->name, "Goals");
    EXPECT_EQ(goals->query, "tag:goal");
    const auto saves = store.add("Saves", "tag:save");
    store.rename(goals->id, "  ");
    store.rename(goals->id, "Best goals");
    store.updateQuery(saves->id, "tag:save rating:>3");
    store.rename(Uuid::random(), "ignored");

    SmartCollectionStore reloaded(*defaults, std::string(kKey));
    ASSERT_EQ(reloaded.collections().size(), 2u);
    EXPECT_EQ(reloaded.collections()[0].name, "Best goals");
    EXPECT_EQ(reloaded.collections()[1].query, "tag:save rating:>3");
    EXPECT_EQ(reloaded.collections(), store.collections());

    // The stored form is one JSON array of {id, name, query} objects.
    const auto stored = json::parse(*defaults->jsonText(kKey));
    ASSERT_TRUE(stored && stored->is_array());
    EXPECT_EQ((*stored)[0]["id"], goals->id.toString());

    reloaded.remove(goals->id);
    EXPECT_EQ(SmartCollectionStore(*defaults, std::string(kKey)).collections().size(), 1u);
}

TEST(SmartCollectionStore, OneBadElementDoesNotEmptyTheList) {
    auto defaults = UserDefaults::inMemory();
    const std::string good1 = Uuid::random().toString();
    const std::string good2 = Uuid::random().toString();
    ASSERT_TRUE(defaults->setJsonText(kKey, R"([{"id":")" + good1 +
                                                R"(","name":"One","query":"q1"},)"
                                                R"({"id":"not-a-uuid","name":"Bad","query":"q"},)"
                                                R"({"id":")" +
                                                Uuid::random().toString() +
                                                R"(","name":"No query"},)"
                                                R"(42,)"
                                                R"({"id":")" +
                                                good2 + R"(","name":"Two","query":"q2","extra":true}])"));
    SmartCollectionStore store(*defaults, std::string(kKey));
    ASSERT_EQ(store.collections().size(), 2u);
    EXPECT_EQ(store.collections()[0].name, "One");
    EXPECT_EQ(store.collections()[1].name, "Two");

    // The next save keeps the good collections.
    store.add("Three", "q3");
    const SmartCollectionStore reloaded(*defaults, std::string(kKey));
    ASSERT_EQ(reloaded.collections().size(), 3u);
    EXPECT_EQ(reloaded.collections()[1].id, *Uuid::parse(good2));
}

TEST(SmartCollectionStore, AValueThatIsNotAListReadsAsNone) {
    auto defaults = UserDefaults::inMemory();
    defaults->setString(kKey, "garbage");
    EXPECT_TRUE(SmartCollectionStore(*defaults, std::string(kKey)).collections().empty());
}

// ---- migration ------------------------------------------------------------------------------------

TEST(SmartBinMigration, BuildsSmartBinsAndSkipsEquivalentLiveOnes) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const SmartCollection goals{Uuid::random(), "Goals", "tag:goal"};
    const SmartCollection saves{Uuid::random(), "Saves", "tag:save"};
    const SmartCollection again{Uuid::random(), "Saves", "tag:save"};

    const UnixTime now = unixTime(1700000000.25);
    const ClipProject built = SmartBinMigration::project(goals, std::string("ana"), now);
    EXPECT_EQ(built.smartQuery, "tag:goal");
    EXPECT_EQ(built.name, "Goals");
    EXPECT_EQ(built.author, "ana");
    EXPECT_EQ(built.createdAt, now);
    EXPECT_EQ(built.updatedAt, now);
    EXPECT_TRUE(built.members.empty());
    EXPECT_FALSE(built.smartScope || built.parentID || built.fieldClocks || built.sequences);
    EXPECT_NE(built.id, goals.id.toLowercaseString()); // a new id, lower case
    EXPECT_EQ(built.id, Uuid::parse(built.id)->toLowercaseString());

    // A deleted bin of the same name and query does not count; a live one does.
    ClipProject existingLive = SmartBinMigration::project(goals, std::nullopt, now);
    ClipProject existingDeleted = SmartBinMigration::project(saves, std::nullopt, now);
    existingDeleted.deleted = true;
    EXPECT_TRUE(SmartBinMigration::hasEquivalentLiveBin(goals, {existingLive}));
    EXPECT_FALSE(SmartBinMigration::hasEquivalentLiveBin(saves, {existingDeleted}));

    const auto result = SmartBinMigration::run({goals, saves, again}, {existingLive, existingDeleted}, store,
                                               std::nullopt, now);
    EXPECT_EQ(result.migratedCollectionIDs, (std::vector<Uuid>{goals.id, saves.id, again.id}));
    ASSERT_EQ(result.created.size(), 2u); // both Saves collections become bins
    const auto listed = store.list();
    EXPECT_EQ(listed.size(), 2u);
    for (const ClipProject& p : result.created)
        EXPECT_EQ(store.read(p.id), p);
}

TEST(SmartBinMigration, AFailedWriteLeavesTheCollectionUnmigrated) {
    TempDir dir;
    // The projects folder cannot be made: a file stands where ".quillon" must be.
    atomicWriteFile(dir / ".quillon", "not a folder");
    const ProjectStore store(dir.path());
    const SmartCollection goals{Uuid::random(), "Goals", "tag:goal"};
    const auto result = SmartBinMigration::run({goals}, {}, store, std::nullopt, unixTime(1));
    EXPECT_TRUE(result.created.empty());
    EXPECT_TRUE(result.migratedCollectionIDs.empty());
    EXPECT_EQ(readFile(dir / ".quillon"), "not a folder");
}

} // namespace
