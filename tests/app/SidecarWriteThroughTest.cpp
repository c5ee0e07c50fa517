#include "app/library/SidecarWriteThrough.h"

#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace quillon::app {
namespace {

using test::pumpUntil;
using core::AssetID;
using core::SidecarCarrier;
using Clock = SidecarWriteThrough::Clock;
using Paths = std::vector<std::string>;

double secondsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// A write-through over a fake writer that records its batches and fails the clips it is told to, with
// delays scaled down: 0.2 s of quiet, retries after 0.1, 0.2 and 0.4 s.
class SidecarWriteThroughTest : public ::testing::Test {
protected:
    struct Batch {
        Clock::time_point at;
        Paths paths;
    };

    void TearDown() override {
        hold = false;
        tasks.shutdown();
        through.reset();
    }

    SidecarWriteThrough& make(SidecarWriteThrough::Formats on = {false, true}, double delay = 0.2) {
        formats = on;
        SidecarWriteThrough::Options options;
        options.delay = delay;
        options.retry = {4, 0.1, 3.0};
        options.formats = [this] { return formats; };
        options.write = [this](const std::vector<AssetID>& ids) {
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard lock(mutex);
            Batch batch{Clock::now(), {}};
            std::vector<AssetID> failed;
            for (const auto& id : ids) {
                batch.paths.push_back(id.rawValue());
                if (auto& left = failuresLeft[id.rawValue()]; left > 0) {
                    --left;
                    failed.push_back(id);
                }
            }
            batches.push_back(std::move(batch));
            return failed;
        };
        options.onChange = [this] { ++changes; };
        options.ambient = SidecarWriteThrough::AmbientRowFeed{[this](std::int64_t n) { added.push_back(n); },
                                                              [this](std::int64_t n) { done.push_back(n); },
                                                              [this] { return lane; }};
        options.breadcrumb = [this](const std::string& line) { lines.push_back(line); };
        through = std::make_unique<SidecarWriteThrough>(tasks, std::move(options));
        return *through;
    }
    std::vector<Batch> written() {
        std::lock_guard lock(mutex);
        return batches;
    }
    std::size_t writeCount() { return written().size(); }
    bool settle() {
        return pumpUntil([&] { return through->coalescer().isEmpty() && through->inFlightCount() == 0; });
    }

    LibraryTasks tasks;
    std::unique_ptr<SidecarWriteThrough> through;
    SidecarWriteThrough::Formats formats;
    std::mutex mutex;
    std::vector<Batch> batches;
    std::map<std::string, int> failuresLeft;
    std::atomic<bool> hold{false};
    int changes = 0;
    std::vector<std::int64_t> added, done;
    std::optional<bool> lane = false;
    Paths lines;
    const AssetID a{"/vol/card/a.mov"}, b{"/vol/card/b.mov"}, c{"/vol/card/c.mov"};
};

TEST_F(SidecarWriteThroughTest, MarksCollapseIntoOneWriteAfterTheQuietPeriodAndBatchInPathOrder) {
    auto& through = make();
    const auto start = Clock::now();
    through.mark(a, SidecarCarrier::jsonAndXMP);
    pumpUntil([] { return false; }, 0.1);
    const auto second = Clock::now();
    through.mark(a, SidecarCarrier::jsonAndXMP);
    ASSERT_TRUE(pumpUntil([&] { return writeCount() == 1; }));
    ASSERT_TRUE(settle());
    pumpUntil([] { return false; }, 0.3);
    auto got = written();
    ASSERT_EQ(got.size(), 1u) << "two marks within the quiet period write once";
    EXPECT_EQ(got[0].paths, Paths{a.rawValue()});
    EXPECT_GE(secondsSince(second, got[0].at), 0.2) << "the quiet period counts from the last mark";
    EXPECT_GE(secondsSince(start, got[0].at), 0.3);

    through.mark({c, a, b}, SidecarCarrier::jsonOnly);
    EXPECT_EQ(through.status().queuedCount, 3);
    EXPECT_TRUE(through.status().isVisible());
    ASSERT_TRUE(pumpUntil([&] { return writeCount() == 2; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(written()[1].paths, (Paths{a.rawValue(), b.rawValue(), c.rawValue()})) << "one batch, sorted";
    EXPECT_EQ(through.status(), SidecarWriteThrough::Status{});
    EXPECT_EQ(through.stranded().size(), 0u);
}

TEST_F(SidecarWriteThroughTest, AMarkQueuesOnlyWhenAFormatItsCarrierFeedsIsOn) {
    struct Case {
        SidecarWriteThrough::Formats on;
        SidecarCarrier carrier;
        bool queues;
    };
    const Case cases[] = {
        {{false, false}, SidecarCarrier::jsonAndXMP, false}, {{false, false}, SidecarCarrier::jsonOnly, false},
        {{true, false}, SidecarCarrier::jsonOnly, false},    {{true, false}, SidecarCarrier::jsonAndXMP, true},
        {{false, true}, SidecarCarrier::jsonOnly, true},     {{true, true}, SidecarCarrier::jsonOnly, true},
    };
    for (const auto& c : cases) {
        auto& through = make(c.on, 60.0);
        changes = 0;
        added.clear();
        through.mark(a, c.carrier);
        const auto what = ::testing::Message() << "xmp " << c.on.xmp << " json " << c.on.quillJSON << " carrier "
                                               << (c.carrier == SidecarCarrier::jsonOnly ? "jsonOnly" : "jsonAndXMP");
        EXPECT_EQ(through.coalescer().pendingCount(), c.queues ? 1 : 0) << what;
        EXPECT_EQ(changes, c.queues ? 1 : 0) << what;
        EXPECT_EQ(through.status().queuedCount, c.queues ? 1 : 0) << what;
        EXPECT_EQ(added, c.queues ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{}) << what;
    }
}

TEST_F(SidecarWriteThroughTest, FailuresBackOffDoublingThenStrandUntilRetried) {
    auto& through = make();
    failuresLeft = {{a.rawValue(), 4}, {b.rawValue(), 4}, {c.rawValue(), 2}}; // no batch runs yet
    through.mark({a, b, c}, SidecarCarrier::jsonAndXMP);
    ASSERT_TRUE(pumpUntil([&] { return through.stranded().size() == 2; }));
    ASSERT_TRUE(settle());
    pumpUntil([] { return false; }, 0.5); // no fifth attempt comes

    const auto got = written();
    std::vector<Clock::time_point> triesOfA;
    int triesOfC = 0;
    for (const auto& batch : got) {
        for (const auto& path : batch.paths) {
            if (path == a.rawValue()) triesOfA.push_back(batch.at);
            if (path == c.rawValue()) ++triesOfC;
        }
    }
    ASSERT_EQ(triesOfA.size(), 4u);
    for (std::size_t i = 1; i < triesOfA.size(); ++i)
        EXPECT_GE(secondsSince(triesOfA[i - 1], triesOfA[i]), 0.1 * (1 << (i - 1))) << "retry " << i;
    EXPECT_EQ(triesOfC, 3) << "two failures, then the success";
    EXPECT_EQ(through.stranded(), (std::vector<core::FieldWriteDurability::StrandedWrite>{{a, 4}, {b, 4}}));
    EXPECT_EQ(lines, (Paths{"sidecar write-back STRANDED after 4 tries \u2014 a.mov",
                            "sidecar write-back STRANDED after 4 tries \u2014 b.mov"}));
    EXPECT_EQ(through.status().willRetryCount, 0) << "the success cleared c's count";
    EXPECT_EQ(through.status().queuedCount, 0) << "stranded clips are not pending";

    const auto before = got.size();
    through.retryStranded();
    EXPECT_TRUE(through.stranded().empty());
    ASSERT_TRUE(pumpUntil([&] { return writeCount() == before + 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(written().back().paths, (Paths{a.rawValue(), b.rawValue()})) << "both retried in one batch";
    EXPECT_TRUE(through.stranded().empty());

    const auto changesBefore = changes;
    through.retryStranded();
    EXPECT_EQ(changes, changesBefore) << "nothing stranded: no effect";
}

TEST_F(SidecarWriteThroughTest, AnEditReplacesARetryWaitAndKeepsTheFailureCount) {
    auto& through = make({false, true}, 0.2);
    failuresLeft = {{a.rawValue(), 3}};
    through.mark(a, SidecarCarrier::jsonAndXMP);
    ASSERT_TRUE(pumpUntil([&] { return writeCount() == 3 && through.inFlightCount() == 0; }));
    EXPECT_EQ(through.status().willRetryCount, 1) << "waiting for the 0.4 s retry";
    const auto retryDeadline = through.coalescer().nextDeadline();
    {
        std::lock_guard lock(mutex);
        failuresLeft[a.rawValue()] = 1;
    }
    through.mark(a, SidecarCarrier::jsonAndXMP);
    ASSERT_TRUE(retryDeadline && through.coalescer().nextDeadline());
    EXPECT_LT(*through.coalescer().nextDeadline(), *retryDeadline) << "the edit's 0.2 s replaced the retry wait";
    EXPECT_EQ(through.coalescer().pendingCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !through.stranded().empty(); }));
    EXPECT_EQ(through.stranded().front().attempts, 4) << "the edit's write was the fourth failure in a row";
}

TEST_F(SidecarWriteThroughTest, FlushWritesWhatIsPendingAndWaitsForABatchInFlight) {
    auto& through = make({false, true}, 60.0);
    const auto idle = through.flush();
    ASSERT_TRUE(pumpUntil([&] { return idle.isFinished(); }));
    EXPECT_EQ(writeCount(), 0u) << "nothing pending: nothing written";

    // A clip waiting for a long retry and one in its quiet period are both written at once.
    failuresLeft = {{a.rawValue(), 1}};
    through.mark(a, SidecarCarrier::jsonAndXMP);
    auto first = through.flush();
    ASSERT_TRUE(pumpUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(through.status().willRetryCount, 1);
    through.mark(b, SidecarCarrier::jsonAndXMP);
    hold = true;
    auto second = through.flush();
    pumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(second.isFinished()) << "the batch is still being written";
    EXPECT_TRUE(through.status().isWriting);
    hold = false;
    ASSERT_TRUE(pumpUntil([&] { return second.isFinished(); }));
    EXPECT_EQ(written().back().paths, (Paths{a.rawValue(), b.rawValue()}));
    EXPECT_EQ(through.status(), SidecarWriteThrough::Status{});
}

TEST_F(SidecarWriteThroughTest, TheAmbientRowCountsOutstandingClipsAndPausesWhenItsLaneIsGone) {
    auto& through = make({false, true}, 60.0);
    const std::vector<AssetID> five{AssetID("/v/1"), AssetID("/v/2"), AssetID("/v/3"), AssetID("/v/4"), AssetID("/v/5")};
    through.mark(five, SidecarCarrier::jsonAndXMP);
    EXPECT_EQ(added, std::vector<std::int64_t>{5});
    EXPECT_TRUE(through.status().isVisible());

    lane = true; // the jobs panel shows the lane's row
    through.mark(a, SidecarCarrier::jsonAndXMP);
    EXPECT_TRUE(through.status().isRowDelegated);
    EXPECT_FALSE(through.status().isVisible()) << "the row speaks for the write-through";

    lane = std::nullopt; // the lane went away with work outstanding
    through.mark(b, SidecarCarrier::jsonAndXMP);
    EXPECT_TRUE(through.status().isDismissed);
    const auto flushed = through.flush();
    ASSERT_TRUE(pumpUntil([&] { return flushed.isFinished(); }));
    EXPECT_EQ(added, (std::vector<std::int64_t>{5, 1})) << "no work reported while paused";
    EXPECT_TRUE(done.empty()) << "no progress reported while paused";
    EXPECT_FALSE(through.status().isDismissed) << "the pause ends once nothing is outstanding";

    lane = false;
    through.mark(c, SidecarCarrier::jsonAndXMP);
    EXPECT_EQ(added, (std::vector<std::int64_t>{5, 1, 1})) << "the next work opens a fresh lane";
    const auto last = through.flush();
    ASSERT_TRUE(pumpUntil([&] { return last.isFinished(); }));
    EXPECT_EQ(done, std::vector<std::int64_t>{1});
}

} // namespace
} // namespace quillon::app
