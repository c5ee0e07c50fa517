#include "index/suggest/AIJournalReplay.h"

#include "core/suggestions/AIReplyJournal.h"
#include "core/time/IsoDate.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/db/IndexReadHealth.h"
#include "index/IndexTestSupport.h"
#include "index/tables/ai/DatabaseAIReset.h"
#include "index/tables/ai/DatabaseCloudScreenText.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>

namespace quillon::index {
namespace {

using core::AIReplyJournalEntry;
using core::unixTime;
using Summary = AIJournalReplay::Summary;

const std::string kClip = "/vol/a.mov";
const std::string kOther = "/vol/b.mov";

AIReplyJournalEntry entry(const std::string& clip, const std::string& profile, double ts,
                          const std::string& status, const std::string& raw = R"({"shot":"wide"})") {
    AIReplyJournalEntry e;
    e.assetID = clip;
    e.profileID = profile;
    e.ts = unixTime(ts);
    e.status = status;
    e.raw = raw;
    e.engineID = "cloud.openai";
    e.model = "m+r709";
    e.provider = "prov";
    return e;
}

// Stands in for the library model's parser: the raw reply as reasoning JSON, plus its "screen_text".
std::optional<sidecar::ClipReasoning> parseRaw(const AIReplyJournalEntry& e) {
    const auto json = nlohmann::json::parse(e.raw, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    try {
        auto reasoning = json.get<sidecar::ClipReasoning>();
        if (json.contains("screen_text")) reasoning.screenText = json["screen_text"].get<std::string>();
        return reasoning;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool silentWhenNoShot(const sidecar::ClipReasoning& r) {
    return !r.shot;
}

std::string key(const std::string& clip, const std::string& profile) {
    return clip + '\x01' + profile;
}

class ReplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        IndexReadHealth::shared().resetForTesting();
        db = Database::inMemory();
        db->runMigrations();
        for (const auto& id : {kClip, kOther})
            DatabaseAssets(*db).upsert(testing::clip(id), std::chrono::system_clock::now());
    }
    void TearDown() override { IndexReadHealth::shared().resetForTesting(); }

    Summary run(const std::vector<AIReplyJournalEntry>& entries, std::int64_t maxReplays = 200,
                double deadline = 5.0, bool allowScreenText = true) {
        return AIJournalReplay::replay(entries, *db, parseRaw, silentWhenNoShot, allowScreenText, maxReplays,
                                       deadline, unixTime(core::unixSeconds()));
    }
    std::vector<std::string> sites() const {
        std::vector<std::string> out;
        for (const auto& failure : IndexReadHealth::shared().recentFailures())
            out.push_back(failure.site);
        return out;
    }
    std::optional<DatabaseReasoning::StoredReasoning> stored(const std::string& clip,
                                                             const std::string& profile) {
        return DatabaseReasoning(*db).reasoning(core::AssetID(clip), profile);
    }
    std::optional<std::string> statusOf(const std::string& clip, const std::string& profile) {
        const auto row = stored(clip, profile);
        return row ? std::optional<std::string>(row->status) : std::nullopt;
    }

    std::shared_ptr<Database> db;
};

TEST(AIReplyJournalReading, LinesDecodeLenientlyWithTheirDefaults) {
    struct Case {
        std::string label;
        std::string line;
        std::optional<std::string> status; // none: the line is no entry
        double ts = 0;
        std::string engine;
    };
    const std::vector<Case> cases{
        {"only ids, empty raw", R"({"asset_id":"/a","profile_id":"p","raw":""})", "failed", 0, ""},
        {"only ids, some raw", R"({"asset_id":"/a","profile_id":"p","raw":"x"})", "ok", 0, ""},
        {"explicit status wins",
         R"({"asset_id":"/a","profile_id":"p","raw":"x","status":"failed","ts":12.5,)"
         R"("engine_id":"cloud.openai"})",
         "failed", 12.5, "cloud.openai"},
        {"null optional is absent", R"({"asset_id":"/a","profile_id":"p","model":null,"raw":"x"})", "ok", 0,
         ""},
        {"huge time still decodes", R"({"asset_id":"/a","profile_id":"p","raw":"x","ts":1e300})", "ok", 1e300,
         ""},
        {"no asset id", R"({"profile_id":"p","raw":"x"})", std::nullopt, 0, ""},
        {"no profile id", R"({"asset_id":"/a","raw":"x"})", std::nullopt, 0, ""},
        {"ts of the wrong type", R"({"asset_id":"/a","profile_id":"p","ts":"yesterday"})", std::nullopt, 0,
         ""},
        {"consumed of the wrong type", R"({"asset_id":"/a","profile_id":"p","consumed":"no"})", std::nullopt,
         0, ""},
        {"not an object", R"(["asset_id","profile_id"])", std::nullopt, 0, ""},
        {"torn line", R"({"asset_id":"/a","profile_id":"p","ra)", std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        const auto decoded = AIReplyJournalEntry::decodeLine(c.line);
        ASSERT_EQ(decoded.has_value(), c.status.has_value()) << c.label;
        if (!decoded) continue;
        EXPECT_EQ(decoded->status, *c.status) << c.label;
        EXPECT_EQ(core::unixSeconds(decoded->ts), c.ts) << c.label;
        EXPECT_EQ(decoded->engineID, c.engine) << c.label;
        EXPECT_FALSE(decoded->model) << c.label;
        EXPECT_FALSE(decoded->consumed) << c.label;
    }
}

TEST(AIReplyJournalReading, FilesReadInNameOrderSkippingWhatDoesNotDecode) {
    testing::TempDir dir;
    testing::writeBytes(dir / "2024-03-10.jsonl", "{\"asset_id\":\"/c\",\"profile_id\":\"p\",\"raw\":\"3\"}\n"
                                                  "\n"
                                                  "{\"asset_id\":\"/d\",\"profile_id\":\"p\",\"raw\":\"4\"}\n"
                                                  "{\"asset_id\":\"/e\",\"profile_id\":\"p\",\"ra");
    testing::writeBytes(dir / "2024-03-09.jsonl",
                        "{\"asset_id\":\"/a\",\"profile_id\":\"p\",\"raw\":\"1\"}\n"
                        "garbage\n"
                        "{\"asset_id\":\"/b\",\"profile_id\":\"p\",\"raw\":\"2\"}\n");
    testing::writeBytes(dir / "notes.jsonl", "{\"asset_id\":\"/f\",\"profile_id\":\"p\",\"raw\":\"5\"}\n");
    testing::writeBytes(dir / "2024-03-01.txt", "{\"asset_id\":\"/z\",\"profile_id\":\"p\",\"raw\":\"0\"}\n");
    std::filesystem::create_directory(dir / "2024-03-02.jsonl");

    std::vector<std::string> read;
    for (const auto& e : core::AIReplyJournal(dir.path()).allEntries())
        read.push_back(e.assetID);
    EXPECT_EQ(read, (std::vector<std::string>{"/a", "/b", "/c", "/d", "/f"}));
    EXPECT_TRUE(core::AIReplyJournal(dir / "missing").allEntries().empty());
    EXPECT_TRUE(core::AIReplyJournal(std::nullopt).allEntries().empty());
}

TEST(AIReplyJournalPruning, DayFileIsTheUTCDateWhateverTheLocalZone) {
    const char* previous = std::getenv("TZ");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("TZ", "Pacific/Kiritimati", 1); // UTC+14: local dates run a day ahead
    ::tzset();
    const struct Case {
        std::string iso;
        double fraction;
        std::string file;
    } cases[] = {
        {"2024-03-09T23:59:59Z", 0.9, "2024-03-09.jsonl"},
        {"2024-03-10T00:00:00Z", 0.0, "2024-03-10.jsonl"},
        {"1970-01-01T00:00:00Z", 0.0, "1970-01-01.jsonl"},
        {"2024-02-29T12:00:00Z", 0.0, "2024-02-29.jsonl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::AIReplyJournal::fileName(unixTime(*core::parseIsoDate(c.iso) + c.fraction)), c.file) << c.iso;
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(AIReplyJournalPruning, DeletesOnlyDayFilesBeforeTheCutoffDay) {
    testing::TempDir dir;
    testing::TempDir outside;
    const std::string line = "{\"asset_id\":\"/a\",\"profile_id\":\"p\",\"raw\":\"1\"}\n";
    const std::vector<std::string> deleted = {"2023-12-31.jsonl", "2024-03-05.jsonl", "2024--03-04.jsonl",
                                              "2024-03-03.jsonl"};
    const std::vector<std::string> kept = {"2024-03-06.jsonl", "2024-03-07.jsonl", "2024-03-20.jsonl",
                                           "2024-02-1.jsonl",  "1999.jsonl",       "2024-0a-01.jsonl",
                                           "2024-03-01.txt",   "2024-03-01.json",  "2024-03-01-01.jsonl"};
    for (const auto& name : deleted)
        if (name != "2024-03-03.jsonl") testing::writeBytes(dir / name, line);
    for (const auto& name : kept)
        testing::writeBytes(dir / name, line);
    // A link is deleted as a link; what it points at stays. A folder is never deleted.
    testing::writeBytes(outside / "target.jsonl", line);
    std::filesystem::create_symlink(outside / "target.jsonl", dir / "2024-03-03.jsonl");
    std::filesystem::create_directory(dir / "2024-03-02.jsonl");
    testing::writeBytes(dir / "2024-03-02.jsonl" / "inner.jsonl", line);

    // 14 days before 2024-03-20 10:00 UTC is 2024-03-06.
    core::AIReplyJournal journal(dir.path());
    journal.pruneOlderThan(14, unixTime(*core::parseIsoDate("2024-03-20T10:00:00Z")));

    for (const auto& name : deleted)
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / name))) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / name)) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(outside / "target.jsonl"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "2024-03-02.jsonl" / "inner.jsonl"));
    // What is left, non-day files included, is still read.
    EXPECT_EQ(journal.allEntries().size(), 7u);

    // No folder, or one that is missing, is no failure.
    core::AIReplyJournal(dir / "missing").pruneOlderThan(14, unixTime(0));
    core::AIReplyJournal(std::nullopt).pruneOlderThan(14, unixTime(0));
}

TEST(AIReplyJournalPruning, TheCutoffFollowsTheUTCDayOfNow) {
    const struct Case {
        std::string now;
        int days;
        std::vector<std::string> left;
    } cases[] = {
        {"2024-03-20T00:00:00Z", 14, {"2024-03-06.jsonl", "2024-03-07.jsonl"}},
        {"2024-03-20T23:59:59Z", 14, {"2024-03-06.jsonl", "2024-03-07.jsonl"}},
        {"2024-03-21T00:00:00Z", 14, {"2024-03-07.jsonl"}},
        {"2024-03-19T23:59:59Z", 14, {"2024-03-05.jsonl", "2024-03-06.jsonl", "2024-03-07.jsonl"}},
        {"2024-03-07T08:00:00Z", 0, {"2024-03-07.jsonl"}},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        for (const auto* name : {"2024-03-05.jsonl", "2024-03-06.jsonl", "2024-03-07.jsonl"})
            testing::writeBytes(dir / name, "");
        core::AIReplyJournal(dir.path()).pruneOlderThan(c.days, unixTime(*core::parseIsoDate(c.now)));
        std::vector<std::string> left;
        for (const auto& file : std::filesystem::directory_iterator(dir.path()))
            left.push_back(file.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.now << " " << c.days;
    }
}

TEST_F(ReplayFixture, TornJournalStillReplaysEveryWholeLine) {
    testing::TempDir dir;
    testing::writeBytes(
        dir / "2024-03-09.jsonl",
        R"({"asset_id":"/vol/a.mov","profile_id":"p1","raw":"{\"shot\":\"wide\"}","ts":100})"
        "\n"
        R"({"asset_id":"/vol/b.mov","profile_id":"p1","status":"failed","error":"boom","ts":101})"
        "\n"
        R"({"asset_id":"/vol/a.mov","profile_id":"p2","raw":"{\"shot\":"wi)");
    const auto summary = run(core::AIReplyJournal(dir.path()).allEntries());
    EXPECT_EQ(summary.replayed, 2);
    EXPECT_EQ(summary.replayedGateKeys, (std::vector<std::string>{key(kClip, "p1"), key(kOther, "p1")}));
    EXPECT_EQ(stored(kClip, "p1")->reasoning->shot, "wide");
    EXPECT_EQ(stored(kOther, "p1")->error, "boom");
    EXPECT_FALSE(stored(kClip, "p2"));
}

TEST_F(ReplayFixture, EmptyJournalTouchesNothing) {
    db->exec("DROP TABLE ai_reset_markers"); // any index call would now be recorded as a failure
    EXPECT_EQ(run({}), Summary{});
    EXPECT_TRUE(sites().empty());
}

TEST_F(ReplayFixture, LastEntryPerKeyDecidesAtThePositionOfTheFirst) {
    const auto summary = run({entry(kClip, "p", 10, "failed"), entry(kOther, "p", 11, "ok"),
                              entry(kClip, "p", 12, "ok"), entry(kClip, "p", 13, "failed")});
    const Summary expected{
        2, 0, false, {core::AssetID(kClip), core::AssetID(kOther)}, {key(kClip, "p"), key(kOther, "p")}};
    EXPECT_EQ(summary, expected);
    const auto row = stored(kClip, "p");
    EXPECT_EQ(row->status, "failed");
    EXPECT_EQ(row->error, AIJournalReplay::failedReplyError);
    EXPECT_EQ(row->createdAt, unixTime(13)) << "stamped with the reply's time";
    EXPECT_EQ(row->rawReply, R"({"shot":"wide"})");
    EXPECT_EQ(row->model, "m+r709");
    EXPECT_EQ(row->provider, "prov");
}

TEST_F(ReplayFixture, EachRuleDecidesItsEntry) {
    DatabaseReasoning(*db).markAIReset(core::AssetID(kOther), unixTime(50));
    DatabaseReasoning(*db).storeReasoningFailure(core::AssetID(kClip), "answered", "old", {}, {}, {}, {}, {},
                                                 unixTime(1));
    auto failedNoError = entry(kClip, "failed-no-error", 60, "failed");
    auto failedWithError = entry(kClip, "failed-error", 60, "failed");
    failedWithError.error = "rate limited";

    struct Case {
        std::string label;
        AIReplyJournalEntry entry;
        bool replayed;
        std::optional<std::string> status;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {"reply at the reset time", entry(kOther, "p", 50, "ok"), false, std::nullopt, std::nullopt},
        {"reply a second after the reset", entry(kOther, "q", 51, "ok"), true, "ok", std::nullopt},
        {"clip of another volume", entry("/elsewhere.mov", "p", 60, "ok"), false, std::nullopt, std::nullopt},
        {"index already answered", entry(kClip, "answered", 60, "ok"), false, "failed", "old"},
        {"unusable reply", entry(kClip, "unusable", 60, "ok", "not json"), false, std::nullopt, std::nullopt},
        {"silent reply", entry(kClip, "silent", 60, "ok", R"({"actions":["x"]})"), true, "failed",
         std::string(AIJournalReplay::silentReplyError)},
        {"failed without error", failedNoError, true, "failed",
         std::string(AIJournalReplay::failedReplyError)},
        {"failed with error", failedWithError, true, "failed", "rate limited"},
        {"unknown status", entry(kClip, "odd", 60, "pending"), false, std::nullopt, std::nullopt},
        {"time out of range", entry(kClip, "huge", 1e300, "ok"), false, std::nullopt, std::nullopt},
        {"time not finite", entry(kClip, "inf", std::numeric_limits<double>::infinity(), "failed"), false,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto summary = run({c.entry});
        EXPECT_EQ(summary.replayed, c.replayed ? 1 : 0) << c.label;
        EXPECT_EQ(summary.skipped, c.replayed ? 0 : 1) << c.label;
        EXPECT_FALSE(summary.truncated) << c.label;
        const auto row = stored(c.entry.assetID, c.entry.profileID);
        EXPECT_EQ(row ? std::optional<std::string>(row->status) : std::nullopt, c.status) << c.label;
        if (row) {
            EXPECT_EQ(row->error, c.error) << c.label;
        }
    }
    EXPECT_TRUE(sites().empty());
}

TEST_F(ReplayFixture, LimitAndDeadlineStopBeforeAKey) {
    struct Case {
        std::string label;
        std::vector<AIReplyJournalEntry> entries;
        std::int64_t maxReplays;
        double deadline;
        Summary expected;
    };
    const auto ok1 = entry(kClip, "p1", 10, "ok");
    const auto ok2 = entry(kClip, "p2", 10, "ok");
    const auto skippable = entry("/elsewhere.mov", "p", 10, "ok");
    const std::vector<Case> cases{
        {"no replays allowed", {ok1}, 0, 5.0, Summary{0, 0, true, {}, {}}},
        {"deadline already passed", {ok1}, 200, 0.0, Summary{0, 0, true, {}, {}}},
        {"deadline not a number",
         {ok1},
         200,
         std::numeric_limits<double>::quiet_NaN(),
         Summary{0, 0, true, {}, {}}},
        {"limit reached on the last key",
         {ok1, ok2},
         2,
         5.0,
         Summary{2,
                 0,
                 false,
                 {core::AssetID(kClip), core::AssetID(kClip)},
                 {key(kClip, "p1"), key(kClip, "p2")}}},
        {"limit reached with a key left",
         {ok1, skippable},
         1,
         5.0,
         Summary{1, 0, true, {core::AssetID(kClip)}, {key(kClip, "p1")}}},
    };
    for (const auto& c : cases) {
        DatabaseAIReset(*db).clearAllReasoning(core::AssetID(kClip));
        EXPECT_EQ(run(c.entries, c.maxReplays, c.deadline), c.expected) << c.label;
    }

    // A key whose processing began is finished past the stop time; the next one is not started.
    DatabaseAIReset(*db).clearAllReasoning(core::AssetID(kClip));
    const auto slowParse = [](const AIReplyJournalEntry& e) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return parseRaw(e);
    };
    const auto start = core::unixSeconds();
    const auto summary =
        AIJournalReplay::replay({ok1, ok2}, *db, slowParse, nullptr, false, 200, 0.1, unixTime(start));
    EXPECT_EQ(summary, (Summary{1, 0, true, {core::AssetID(kClip)}, {key(kClip, "p1")}}));
}

TEST_F(ReplayFixture, CloudScreenTextIsWrittenOnlyWhenNewerAndAllowed) {
    const std::string withText = R"({"shot":"wide","screen_text":"Score 2-1\nFINAL"})";
    const auto cloudLines = [&](const std::string& clip) {
        return db->queryInt("SELECT COUNT(*) FROM ocr_text WHERE tier = 2 AND asset_id = '" + clip + "'")
            .value_or(-1);
    };
    struct Case {
        std::string label;
        std::string engine;
        bool allow;
        std::optional<double> storedStamp; // an earlier cloud reading of the clip
        std::int64_t linesAfter;
    };
    const std::vector<Case> cases{
        {"openrouter, nothing stored", "cloud.openrouter", true, std::nullopt, 2},
        {"openai, older reading", "cloud.openai", true, 99.5, 2},
        {"reading as new as the reply", "cloud.openai", true, 100, 1},
        {"reading newer than the reply", "cloud.openrouter", true, 150, 1},
        {"not a cloud engine", "local.llama", true, std::nullopt, 0},
        {"screen text not allowed", "cloud.openai", false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        DatabaseAIReset(*db).clearAllReasoning(core::AssetID(kClip));
        db->exec("DELETE FROM ocr_text");
        if (c.storedStamp)
            DatabaseCloudScreenText(*db).upsertCloudScreenText("earlier", core::AssetID(kClip),
                                                               "cloud.openai", unixTime(*c.storedStamp));
        auto e = entry(kClip, "p", 100, "ok", withText);
        e.engineID = c.engine;
        const auto summary = run({e}, 200, 5.0, c.allow);
        EXPECT_EQ(summary.replayed, 1) << c.label;
        EXPECT_EQ(stored(kClip, "p")->status, "ok") << c.label;
        EXPECT_EQ(cloudLines(kClip), c.linesAfter) << c.label;
        if (c.linesAfter == 2) {
            EXPECT_EQ(DatabaseCloudScreenText(*db).newestOCRStamp(core::AssetID(kClip),
                                                                  core::ArtifactTier::cloudModel),
                      unixTime(100))
                << c.label;
        }
    }
}

TEST_F(ReplayFixture, SameClipUnderTwoProfilesIsListedTwice) {
    const auto summary = run({entry(kClip, "p1", 10, "ok"), entry(kClip, "p2", 10, "ok")});
    EXPECT_EQ(summary.replayedAssetIDs,
              (std::vector<core::AssetID>{core::AssetID(kClip), core::AssetID(kClip)}));
    EXPECT_EQ(summary.replayedGateKeys, (std::vector<std::string>{key(kClip, "p1"), key(kClip, "p2")}));
}

TEST_F(ReplayFixture, UnreadableResetMarkersCountAsNoneForTheWholeRun) {
    // Both replies predate their clip's reset and would be skipped with the markers read.
    DatabaseReasoning(*db).markAIReset(core::AssetID(kClip), unixTime(50));
    DatabaseReasoning(*db).markAIReset(core::AssetID(kOther), unixTime(50));
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    const auto summary = run({entry(kClip, "p", 10, "ok"), entry(kOther, "p", 10, "failed")});
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(summary, (Summary{2,
                                0,
                                false,
                                {core::AssetID(kClip), core::AssetID(kOther)},
                                {key(kClip, "p"), key(kOther, "p")}}));
    EXPECT_EQ(sites(), std::vector<std::string>{"aiReplay.resetMarkers"});
    EXPECT_EQ(statusOf(kClip, "p"), "ok");
    EXPECT_EQ(statusOf(kOther, "p"), "failed");

    // A dropped table is the same: recorded, and the run writes on.
    IndexReadHealth::shared().resetForTesting();
    DatabaseAIReset(*db).clearAllReasoning(core::AssetID(kClip));
    db->exec("DROP TABLE ai_reset_markers");
    EXPECT_EQ(run({entry(kClip, "p", 10, "ok")}).replayed, 1);
    EXPECT_EQ(sites(), std::vector<std::string>{"aiReplay.resetMarkers"});
    EXPECT_EQ(statusOf(kClip, "p"), "ok");
}

TEST_F(ReplayFixture, IndexFailuresAreRecordedAndTheRunGoesOn) {
    // Steps: reset markers (1), clip lookup (1), reasoning read (1), write (1).
    struct Case {
        std::string label;
        std::optional<std::string> storedBefore; // status of a row already in the index
        std::vector<std::int32_t> forced;
        std::string status;
        bool replayed;
        std::optional<std::string> storedAfter;
        std::string site;
    };
    const std::vector<Case> cases{
        {"clip lookup fails",
         std::nullopt,
         {0, SQLITE_IOERR},
         "ok",
         false,
         std::nullopt,
         "aiReplay.fetchAsset"},
        {"reasoning read fails", std::nullopt, {0, 0, SQLITE_IOERR}, "ok", true, "ok", "aiReplay.reasoning"},
        {"reasoning read fails over a stored row",
         "failed",
         {0, 0, SQLITE_IOERR},
         "ok",
         true,
         "ok",
         "aiReplay.reasoning"},
        {"answer write fails",
         std::nullopt,
         {0, 0, 0, SQLITE_FULL},
         "ok",
         true,
         std::nullopt,
         "aiReplay.storeReasoning"},
        {"failure write fails",
         std::nullopt,
         {0, 0, 0, SQLITE_FULL},
         "failed",
         true,
         std::nullopt,
         "aiReplay.storeReasoningFailure"},
    };
    for (const auto& c : cases) {
        for (const auto& clip : {kClip, kOther})
            DatabaseAIReset(*db).clearAllReasoning(core::AssetID(clip));
        if (c.storedBefore)
            DatabaseReasoning(*db).storeReasoningFailure(core::AssetID(kClip), "p", "old", {}, {}, {}, {}, {},
                                                         unixTime(1));
        db->setDebugForcedStepErrorsForTesting(c.forced);
        const auto summary = run({entry(kClip, "p", 10, c.status), entry(kOther, "q", 10, "failed")});
        db->setDebugForcedStepErrorsForTesting({});
        // The failure touches only its own entry: the next key is still replayed.
        Summary expected{0, 0, false, {}, {}};
        if (c.replayed) {
            expected.replayed = 1;
            expected.replayedAssetIDs.push_back(core::AssetID(kClip));
            expected.replayedGateKeys.push_back(key(kClip, "p"));
        } else {
            expected.skipped = 1;
        }
        ++expected.replayed;
        expected.replayedAssetIDs.push_back(core::AssetID(kOther));
        expected.replayedGateKeys.push_back(key(kOther, "q"));
        EXPECT_EQ(summary, expected) << c.label;
        EXPECT_EQ(sites(), std::vector<std::string>{c.site}) << c.label;
        EXPECT_EQ(statusOf(kClip, "p"), c.storedAfter ? c.storedAfter : c.storedBefore) << c.label;
        EXPECT_EQ(statusOf(kOther, "q"), "failed") << c.label;
        IndexReadHealth::shared().resetForTesting();
    }
}

TEST_F(ReplayFixture, FailedScreenTextStampReadCountsAsNoStamp) {
    // A cloud reading newer than the reply would keep the reply's text out, were it read.
    DatabaseCloudScreenText(*db).upsertCloudScreenText("later", core::AssetID(kClip), "cloud.openai",
                                                       unixTime(150));
    // Steps: reset markers (1), clip lookup (1), reasoning read (1), answer write (1), stamp read.
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, 0, SQLITE_IOERR});
    const auto summary = run({entry(kClip, "p", 100, "ok", R"({"shot":"wide","screen_text":"FINAL"})")});
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(summary.replayed, 1);
    EXPECT_EQ(sites(), std::vector<std::string>{"aiReplay.newestOCRStamp"});
    EXPECT_EQ(db->queryString("SELECT group_concat(text, '|') FROM ocr_text WHERE tier = 2 AND asset_id = '" +
                              kClip + "'"),
              "FINAL");
}

} // namespace
} // namespace quillon::index
