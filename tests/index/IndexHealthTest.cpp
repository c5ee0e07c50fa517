#include "index/db/DatabaseHealthLog.h"
#include "index/db/IndexReadHealth.h"

#include "core/concurrency/CancellationError.h"
#include "index/IndexTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillon::index {
namespace {

using testing::TempDir;

TEST(IndexReadHealthTest, KeepsTheLastTwoHundredAndCountsAll) {
    IndexReadHealth health;
    for (int i = 0; i < 201; ++i)
        health.record("railReads.markers", "failure " + std::to_string(i));
    const auto recent = health.recentFailures();
    ASSERT_EQ(recent.size(), 200u);
    EXPECT_EQ(recent.front().message, "failure 1");
    EXPECT_EQ(recent.back().message, "failure 200");
    EXPECT_EQ(health.totalCount(), 201);
    health.resetForTesting();
    EXPECT_TRUE(health.recentFailures().empty());
    EXPECT_EQ(health.totalCount(), 0);
}

TEST(IndexReadHealthTest, NotingRecordsWhatTheBodyThrewButNotCancellation) {
    IndexReadHealth health;
    EXPECT_EQ(health.noting("suggest.roster", [] { return 7; }), 7);
    EXPECT_EQ(health.totalCount(), 0);
    EXPECT_EQ(
        health.noting("suggest.roster", []() -> int { throw std::runtime_error("sqlite step failed (5)"); }),
        std::nullopt);
    ASSERT_EQ(health.recentFailures().size(), 1u);
    EXPECT_EQ(health.recentFailures()[0].site, "suggest.roster");
    EXPECT_EQ(health.recentFailures()[0].message, "sqlite step failed (5)");
    EXPECT_EQ(health.noting("suggest.roster", []() -> int { throw core::CancellationError::cancelled(); }),
              std::nullopt);
    EXPECT_EQ(health.totalCount(), 1);
}

class HealthLogTest : public ::testing::Test {
protected:
    void SetUp() override { log.setDirectoryOverride(dir / "nested" / "folder"); }
    DatabaseHealthLog log;
    TempDir dir;
};

TEST_F(HealthLogTest, TheFirstEventCreatesTheFolderAndOneLine) {
    log.record("file-damaged", "/v/.quillon/index.db", 11, "*** in database main ***\nPage 5",
               "executeSearch");
    const std::string text = testing::readBytes(log.logFileURL());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    const auto events = log.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "file-damaged");
    EXPECT_EQ(events[0].dbPath, "/v/.quillon/index.db");
    EXPECT_EQ(events[0].code, 11);
    EXPECT_EQ(events[0].detail, "*** in database main ***\nPage 5");
    EXPECT_EQ(events[0].context, "executeSearch");
    EXPECT_LE(std::chrono::system_clock::now() - events[0].at, std::chrono::seconds(5));
    EXPECT_NE(text.find(R"("at":")"), std::string::npos);
    EXPECT_NE(text.find("Z\""), std::string::npos);
}

TEST_F(HealthLogTest, ConcurrentEventsNeverInterleaveAndBadLinesAreSkipped) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                log.record("connection-healed", "/v/" + std::to_string(t), i, std::string(300, 'd'), "ctx");
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(log.events().size(), 100u);

    std::ofstream(log.logFileURL(), std::ios::app) << "{not json\n\n{\"event\":\"x\"}\n";
    log.record("self-heal-refused", ":memory:", 21, "in-memory database has no file to verify", "ctx");
    const auto events = log.events();
    ASSERT_EQ(events.size(), 101u);
    EXPECT_EQ(events.back().event, "self-heal-refused");
}

TEST_F(HealthLogTest, ClearingTheOverrideReturnsToTheApplicationFolder) {
    EXPECT_EQ(log.logFileURL(), dir / "nested" / "folder" / "db-health-events.jsonl");
    log.setDirectoryOverride(std::nullopt);
    EXPECT_EQ(log.logFileURL().filename(), "db-health-events.jsonl");
    EXPECT_EQ(log.logFileURL().parent_path().filename(), "Quillon");
}

TEST_F(HealthLogTest, AnUnwritableLogLosesTheEventQuietly) {
    testing::writeBytes(dir / "blocker", "file");
    log.setDirectoryOverride(dir / "blocker" / "sub");
    log.record("file-damaged", "/x", 26, "not a database", "ctx");
    EXPECT_TRUE(log.events().empty());
}

} // namespace
} // namespace quillon::index
