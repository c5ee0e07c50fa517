#include "index/routing/ReasoningScopedReads.h"

#include "core/concurrency/CancellationError.h"
#include "index/db/IndexReadHealth.h"
#include "index/tables/ai/DatabaseReasoning.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using core::AssetID;
using Bucket = ReelSubjectScopedReads::Bucket;
using Plan = ReelSubjectScopedReads::Plan;
using Row = DatabaseReasoning::ReasoningStatusRow;
using Volumes = core::BucketReadPolicy::RecordedVolumes;

std::vector<AssetID> ids(std::initializer_list<const char*> texts) {
    std::vector<AssetID> result;
    for (const char* t : texts)
        result.emplace_back(t);
    return result;
}

std::vector<std::string> sites() {
    std::vector<std::string> result;
    for (const auto& failure : IndexReadHealth::shared().recentFailures())
        result.push_back(failure.site);
    return result;
}

TEST(ReelSubjectScopedReadsPlan, GroupsClipsByStandardizedVolumeInKeyOrder) {
    const Volumes recorded{
        {AssetID("/b1"), fs::path("/media/u/B/")}, {AssetID("/b2"), fs::path("/media/u/x/../B")},
        {AssetID("/a1"), fs::path("/media/u/A")},  {AssetID("/lower"), fs::path("/media/u/a")},
        {AssetID("/none"), std::nullopt},          {AssetID("/b3"), fs::path("/media/u/./B")},
    };
    const Plan plan = ReelSubjectScopedReads::plan(
        ids({"/p1", "/b1", "/lower", "/none", "/b2", "/a1", "/p2", "/b1", "/b3", "/p1"}), recorded);

    const Plan expected{ids({"/p1", "/p2", "/p1"}),
                        {
                            Bucket{std::nullopt, "/", ids({"/none"})},
                            Bucket{fs::path("/media/u/A"), "/media/u/A", ids({"/a1"})},
                            // the first URL seen for the key stays the bucket's volume
                            Bucket{fs::path("/media/u/B/"), "/media/u/B", ids({"/b1", "/b2", "/b1", "/b3"})},
                            Bucket{fs::path("/media/u/a"), "/media/u/a", ids({"/lower"})},
                        }};
    EXPECT_EQ(plan, expected);
    EXPECT_EQ(ReelSubjectScopedReads::plan({}, recorded), Plan{});
}

class ScopedReadsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        IndexReadHealth::shared().resetForTesting();
        primary = fresh();
        volumeA = fresh();
        volumeB = fresh();
    }
    void TearDown() override { IndexReadHealth::shared().resetForTesting(); }

    static std::shared_ptr<Database> fresh() {
        auto db = Database::inMemory();
        db->runMigrations();
        return db;
    }
    static void ok(Database& db, const AssetID& id) {
        sidecar::ClipReasoning reasoning;
        reasoning.actions = {"pass"};
        DatabaseReasoning(db).storeReasoning(id, profile, reasoning, {}, {}, {}, {}, {}, core::unixTime(10));
    }
    static void failed(Database& db, const AssetID& id, const std::string& error) {
        DatabaseReasoning(db).storeReasoningFailure(id, profile, error, {}, {}, {}, {}, {},
                                                    core::unixTime(10));
    }

    // Hands out the index registered for a volume; records every call.
    ReasoningScopedReads::OpenBucket opener() {
        return [this](const std::optional<fs::path>& volume)
                   -> std::optional<ReelSubjectScopedReads::OpenedBucket> {
            opened.push_back(volume);
            const auto it = handles.find(volume ? volume->string() : "");
            if (it == handles.end()) return std::nullopt;
            return it->second;
        };
    }

    static inline const std::string profile = "palette";
    const fs::path pathA{"/media/u/A"};
    const fs::path pathB{"/media/u/B"};
    std::shared_ptr<Database> primary, volumeA, volumeB;
    std::map<std::string, ReelSubjectScopedReads::OpenedBucket> handles;
    std::vector<std::optional<fs::path>> opened;
};

TEST_F(ScopedReadsFixture, VolumeRecordsShadowThePrimaryAndUnknownClipsFallBackToIt) {
    const AssetID shadowed("/A/shadowed"), legacy("/A/legacy"), onA("/A/ok"), unopened("/B/x"),
        home("/home/p");
    failed(*volumeA, shadowed, "no frames");
    ok(*volumeA, onA);
    for (const auto& id : {shadowed, legacy, unopened, home})
        ok(*primary, id);
    failed(*primary, onA, "stale"); // the volume's "ok" record wins
    handles[pathA.string()] = {volumeA, false};
    const Volumes recorded{{shadowed, pathA}, {legacy, pathA}, {onA, pathA}, {unopened, pathB}};
    const std::vector<AssetID> population{home, shadowed, legacy, onA, unopened};

    const auto restorable =
        ReasoningScopedReads::restorableAssetIDs(population, recorded, primary.get(), profile, opener());
    EXPECT_EQ(restorable, (std::set<AssetID>{legacy, onA, unopened, home}));
    EXPECT_EQ(opened, (std::vector<std::optional<fs::path>>{pathA, pathB}));

    const auto statuses =
        ReasoningScopedReads::statusByAsset(population, recorded, primary.get(), profile, opener());
    const ReasoningScopedReads::StatusMap expected{{home, Row{"ok", {}}},
                                                   {shadowed, Row{"failed", "no frames"}},
                                                   {legacy, Row{"ok", {}}},
                                                   {onA, Row{"ok", {}}},
                                                   {unopened, Row{"ok", {}}}};
    EXPECT_EQ(statuses, expected);
    EXPECT_TRUE(volumeA->isOpen());
    EXPECT_TRUE(sites().empty());
}

TEST_F(ScopedReadsFixture, OnlyIndexesOpenedForTheReadAreClosed) {
    const AssetID a("/A/1"), b("/B/1");
    ok(*volumeA, a);
    ok(*volumeB, b);
    handles[pathA.string()] = {volumeA, true};
    handles[pathB.string()] = {volumeB, false};
    handles["/media/u/P"] = {primary, true}; // the primary itself, wrongly handed out as closable
    const Volumes recorded{{a, pathA}, {b, pathB}, {AssetID("/P/1"), fs::path("/media/u/P")}};
    const std::vector<AssetID> population{a, b, AssetID("/P/1")};

    EXPECT_EQ(
        ReasoningScopedReads::restorableAssetIDs(population, recorded, primary.get(), profile, opener()),
        (std::set<AssetID>{a, b}));
    EXPECT_FALSE(volumeA->isOpen());
    EXPECT_TRUE(volumeB->isOpen());
    EXPECT_TRUE(primary->isOpen());

    volumeA = fresh();
    ok(*volumeA, a);
    handles[pathA.string()] = {volumeA, true};
    EXPECT_EQ(
        ReasoningScopedReads::statusByAsset(population, recorded, primary.get(), profile, opener()).size(),
        2u);
    EXPECT_FALSE(volumeA->isOpen());
    EXPECT_TRUE(primary->isOpen());
}

TEST_F(ScopedReadsFixture, AFailedVolumeReadIsRecordedAndItsClipsAreReadFromThePrimary) {
    const AssetID clip("/A/clip");
    failed(*volumeA, clip, "timed out");
    ok(*primary, clip);
    handles[pathA.string()] = {volumeA, true};
    const Volumes recorded{{clip, pathA}};

    // The restorable read steps once (no row); the status read's first step fails.
    volumeA->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_EQ(ReasoningScopedReads::restorableAssetIDs({clip}, recorded, primary.get(), profile, opener()),
              (std::set<AssetID>{clip}));
    EXPECT_EQ(sites(), (std::vector<std::string>{"restorable.bucketStatus"}));
    EXPECT_FALSE(volumeA->isOpen());

    IndexReadHealth::shared().resetForTesting();
    volumeA = fresh();
    failed(*volumeA, clip, "timed out");
    handles[pathA.string()] = {volumeA, true};
    volumeA->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_EQ(ReasoningScopedReads::statusByAsset({clip}, recorded, primary.get(), profile, opener()),
              (ReasoningScopedReads::StatusMap{{clip, Row{"ok", {}}}}));
    EXPECT_EQ(sites(), (std::vector<std::string>{"reasoningStatus.bucket"}));
    EXPECT_FALSE(volumeA->isOpen());
}

TEST_F(ScopedReadsFixture, AFailedPrimaryReadCountsAsEmptyAndTheBucketsStillAnswer) {
    const AssetID home("/home/p"), a("/A/1");
    ok(*primary, home);
    ok(*volumeA, a);
    handles[pathA.string()] = {volumeA, false};
    const Volumes recorded{{a, pathA}};

    primary->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_EQ(ReasoningScopedReads::restorableAssetIDs({home, a}, recorded, primary.get(), profile, opener()),
              (std::set<AssetID>{a}));
    primary->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_EQ(ReasoningScopedReads::statusByAsset({home, a}, recorded, primary.get(), profile, opener()),
              (ReasoningScopedReads::StatusMap{{a, Row{"ok", {}}}}));
    EXPECT_EQ(sites(), (std::vector<std::string>{"restorable.primary", "reasoningStatus.primary"}));
}

TEST_F(ScopedReadsFixture, OpenerFailuresCountAsNoIndex) {
    const AssetID clip("/A/clip");
    ok(*primary, clip);
    const Volumes recorded{{clip, pathA}};
    struct Case {
        std::function<void()> opener;
        std::vector<std::string> sites;
    };
    const std::vector<Case> cases{
        {[] {}, {}},
        {[] { throw std::runtime_error("volume gone"); }, {"restorable.bucket"}},
        {[] { throw core::CancellationError::cancelled(); }, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        IndexReadHealth::shared().resetForTesting();
        const auto open =
            [&](const std::optional<fs::path>&) -> std::optional<ReelSubjectScopedReads::OpenedBucket> {
            cases[i].opener();
            return std::nullopt;
        };
        EXPECT_EQ(ReasoningScopedReads::restorableAssetIDs({clip}, recorded, primary.get(), profile, open),
                  (std::set<AssetID>{clip}))
            << i;
        EXPECT_EQ(sites(), cases[i].sites) << i;
        // Without a primary the clip is simply absent.
        EXPECT_TRUE(
            ReasoningScopedReads::restorableAssetIDs({clip}, recorded, nullptr, profile, open).empty())
            << i;
        EXPECT_TRUE(ReasoningScopedReads::statusByAsset({clip}, recorded, nullptr, profile, open).empty())
            << i;
    }
}

TEST_F(ScopedReadsFixture, AnEmptyPopulationOpensNothing) {
    handles[pathA.string()] = {volumeA, true};
    EXPECT_TRUE(ReasoningScopedReads::restorableAssetIDs({}, {}, primary.get(), profile, opener()).empty());
    EXPECT_TRUE(ReasoningScopedReads::statusByAsset({}, {}, primary.get(), profile, opener()).empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(volumeA->isOpen());
}

TEST(ReasoningScopedReadsFailedErrors, KeepsOnlyFailedRows) {
    const ReasoningScopedReads::StatusMap statuses{
        {AssetID("/a"), Row{"failed", "no frames"}}, {AssetID("/b"), Row{"failed", std::nullopt}},
        {AssetID("/c"), Row{"ok", std::nullopt}},    {AssetID("/d"), Row{"pending", "x"}},
        {AssetID("/e"), Row{"Failed", "case"}},
    };
    const std::unordered_map<AssetID, std::string> expected{{AssetID("/a"), "no frames"},
                                                            {AssetID("/b"), ""}};
    EXPECT_EQ(ReasoningScopedReads::failedErrors(statuses), expected);
}

} // namespace
} // namespace quillon::index
