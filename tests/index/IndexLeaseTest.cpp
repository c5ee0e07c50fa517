#include "index/lease/IndexLease.h"

#include "index/IndexTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace quillon::index {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using IndexLeaseLogic::AcquisitionDecision;
using IndexLeaseLogic::ClaimReason;
using IndexLeaseLogic::HeartbeatAction;
using testing::TempDir;

const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1'800'000'000));
const IndexLeaseIdentity kUs{"HOST-US", "Our Mac", 100};

IndexLeaseLockPayload payload(const std::string& hostID, const std::string& name, Clock::time_point heartbeat,
                              std::optional<std::string> token = "T") {
    return {hostID, name, 42, std::move(token), heartbeat - 600s, heartbeat};
}

IndexLeaseSnapshot snapshot(std::optional<IndexLeaseLockPayload> p,
                            std::optional<Clock::time_point> modified) {
    return {std::move(p), modified};
}

TEST(IndexLeaseLogicTest, AcquisitionDecisions) {
    struct Case {
        std::string what;
        std::optional<IndexLeaseSnapshot> snap;
        AcquisitionDecision expected;
    };
    const std::vector<Case> cases{
        {"no file", std::nullopt, AcquisitionDecision::claim(ClaimReason::absent)},
        {"same host, other process, fresh", snapshot(payload("HOST-US", "Our Mac", kNow), kNow),
         AcquisitionDecision::claim(ClaimReason::sameHost)},
        {"other host, old heartbeat, fresh file", snapshot(payload("H2", "Edit Bay", kNow - 95s), kNow - 10s),
         AcquisitionDecision::deny("Edit Bay")},
        {"other host, both 91 s old", snapshot(payload("H2", "Edit Bay", kNow - 91s), kNow - 91s),
         AcquisitionDecision::claim(ClaimReason::stale)},
        {"other host, both exactly 90 s old", snapshot(payload("H2", "Edit Bay", kNow - 90s), kNow - 90s),
         AcquisitionDecision::deny("Edit Bay")},
        {"other host, heartbeat in the future",
         snapshot(payload("H2", "Edit Bay", kNow + 300s), kNow - 3600s),
         AcquisitionDecision::deny("Edit Bay")},
        {"other host, no dates readable", snapshot(payload("H2", "Edit Bay", kNow + 300s), std::nullopt),
         AcquisitionDecision::deny("Edit Bay")},
        {"unparseable, 30 s old", snapshot(std::nullopt, kNow - 30s),
         AcquisitionDecision::deny(std::nullopt)},
        {"unparseable, 2 min old", snapshot(std::nullopt, kNow - 120s),
         AcquisitionDecision::claim(ClaimReason::corruptStale)},
        {"unparseable, no date", snapshot(std::nullopt, std::nullopt),
         AcquisitionDecision::claim(ClaimReason::corruptStale)},
        {"no token, other host, stale",
         snapshot(payload("H2", "Edit Bay", kNow - 200s, std::nullopt), kNow - 200s),
         AcquisitionDecision::claim(ClaimReason::stale)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexLeaseLogic::acquisitionDecision(c.snap, kUs, kNow), c.expected) << c.what;
}

TEST(IndexLeaseLogicTest, HeartbeatReleaseAndConfirmationRules) {
    const auto ours = snapshot(payload("HOST-US", "Our Mac", kNow, "TOKEN"), kNow);
    const auto theirs = snapshot(payload("H2", "Edit Bay", kNow), kNow);
    const auto garbled = snapshot(std::nullopt, kNow);
    EXPECT_EQ(IndexLeaseLogic::heartbeatAction(std::nullopt, kUs), HeartbeatAction::reassert());
    EXPECT_EQ(IndexLeaseLogic::heartbeatAction(garbled, kUs), HeartbeatAction::reassert());
    EXPECT_EQ(IndexLeaseLogic::heartbeatAction(ours, kUs), HeartbeatAction::reassert());
    EXPECT_EQ(IndexLeaseLogic::heartbeatAction(theirs, kUs), HeartbeatAction::lost("Edit Bay"));

    EXPECT_TRUE(IndexLeaseLogic::shouldDeleteOnRelease(ours, kUs, "TOKEN"));
    EXPECT_FALSE(IndexLeaseLogic::shouldDeleteOnRelease(ours, kUs, "OTHER"));
    EXPECT_FALSE(IndexLeaseLogic::shouldDeleteOnRelease(theirs, kUs, "T"));
    EXPECT_FALSE(IndexLeaseLogic::shouldDeleteOnRelease(
        snapshot(payload("HOST-US", "Our Mac", kNow, std::nullopt), kNow), kUs, ""));

    EXPECT_TRUE(IndexLeaseLogic::confirmsOwnership(ours, IndexLeaseIdentity{"HOST-US", "x", 1}));
    EXPECT_FALSE(IndexLeaseLogic::confirmsOwnership(theirs, kUs));
    EXPECT_FALSE(IndexLeaseLogic::confirmsOwnership(garbled, kUs));
    EXPECT_FALSE(IndexLeaseLogic::confirmsOwnership(std::nullopt, kUs));

    for (const auto reason :
         {ClaimReason::absent, ClaimReason::sameHost, ClaimReason::stale, ClaimReason::corruptStale})
        EXPECT_EQ(IndexLeaseLogic::claimReasonFromString(IndexLeaseLogic::toString(reason)), reason);
}

TEST(IndexLeasePayload, RoundTripsAndRejectsLooseForms) {
    const auto p = payload("H", "Name \"quoted\"", kNow);
    const std::string encoded = p.encode();
    EXPECT_EQ(IndexLeaseLockPayload::decode(encoded), p);
    EXPECT_NE(encoded.find("\"2027-01-15T08:00:00Z\""), std::string::npos) << encoded;

    const std::string base = R"({"hostID":"H","hostName":"N","pid":7,"acquiredAt":"2024-01-01T00:00:00Z",)";
    EXPECT_TRUE(IndexLeaseLockPayload::decode(base + R"("heartbeatAt":"2024-01-01T00:00:05Z"})"));
    EXPECT_FALSE(IndexLeaseLockPayload::decode(base + R"("heartbeatAt":"2024-01-01T00:00:05.250Z"})"));
    EXPECT_FALSE(IndexLeaseLockPayload::decode(base + R"("heartbeatAt":5})"));
    EXPECT_FALSE(
        IndexLeaseLockPayload::decode(base + R"("heartbeatAt":"2024-01-01T00:00:05Z","leaseToken":3})"));
    EXPECT_FALSE(IndexLeaseLockPayload::decode(R"({"hostID":"H","hostName":"N","pid":7})"));
    EXPECT_FALSE(IndexLeaseLockPayload::decode("not json"));
}

// The lock file in memory, with hooks to step in between a lease's reads and writes.
class FakeLeaseFS : public IndexLeaseFileSystem {
public:
    std::optional<IndexLeaseSnapshot> readLock(const std::filesystem::path&) override {
        if (beforeRead) beforeRead();
        std::lock_guard guard(mutex);
        ++reads;
        if (failRead) throw std::runtime_error("device not configured");
        if (!content) return std::nullopt;
        return IndexLeaseSnapshot{IndexLeaseLockPayload::decode(*content), modified};
    }
    void writeLock(std::string_view bytes, const std::filesystem::path&) override {
        {
            std::lock_guard guard(mutex);
            if (failWrite) throw std::runtime_error("read-only file system");
            content = std::string(bytes);
            modified = Clock::now();
            ++writes;
        }
        if (afterWrite) afterWrite();
    }
    void removeLock(const std::filesystem::path&) override {
        std::lock_guard guard(mutex);
        content.reset();
    }
    std::optional<IndexLeaseLockPayload> stored() {
        std::lock_guard guard(mutex);
        return content ? IndexLeaseLockPayload::decode(*content) : std::nullopt;
    }
    int writeCount() {
        std::lock_guard guard(mutex);
        return writes;
    }
    void put(const IndexLeaseLockPayload& p) {
        std::lock_guard guard(mutex);
        content = p.encode();
        modified = Clock::now();
    }

    std::mutex mutex;
    std::optional<std::string> content;
    std::optional<Clock::time_point> modified;
    int reads = 0;
    int writes = 0;
    bool failRead = false;
    bool failWrite = false;
    std::function<void()> beforeRead;
    std::function<void()> afterWrite;
};

std::shared_ptr<IndexLease> acquired(const IndexLease::Acquisition& result) {
    const auto* a = std::get_if<IndexLease::Acquired>(&result);
    return a ? a->lease : nullptr;
}

const std::filesystem::path kLock = "/vol/.quillon/index.lock";

TEST(IndexLeaseTest, AcquiringAFreeLockWritesAFreshPayload) {
    auto fs = std::make_shared<FakeLeaseFS>();
    const auto lease = acquired(IndexLease::acquire(
        kLock, kUs, fs, [] { return kNow; }, 0s, 3600s));
    ASSERT_TRUE(lease);
    const auto stored = fs->stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->acquiredAt, stored->heartbeatAt);
    EXPECT_EQ(stored->heartbeatAt, kNow);
    EXPECT_EQ(stored->hostID, "HOST-US");
    EXPECT_EQ(stored->leaseToken, lease->token());
    EXPECT_EQ(lease->token().size(), 36u);
    EXPECT_TRUE(lease->isHeld());

    // Another process of this machine claims it again with a new token.
    const auto again = acquired(IndexLease::acquire(
        kLock, IndexLeaseIdentity{"HOST-US", "Our Mac", 200}, fs, [] { return kNow; }, 0s, 3600s));
    ASSERT_TRUE(again);
    EXPECT_NE(again->token(), lease->token());
    lease->release(); // its token is gone from the file: nothing removed
    EXPECT_TRUE(fs->stored());
    again->release();
    EXPECT_FALSE(fs->stored());
}

TEST(IndexLeaseTest, DeniedUnavailableAndLostAtSettle) {
    auto fs = std::make_shared<FakeLeaseFS>();
    fs->put(payload("H2", "Edit Bay", Clock::now()));
    auto result = IndexLease::acquire(kLock, kUs, fs, {}, 0s, 3600s);
    ASSERT_TRUE(std::holds_alternative<IndexLease::Denied>(result));
    EXPECT_EQ(std::get<IndexLease::Denied>(result).holderName, "Edit Bay");

    fs->failRead = true;
    result = IndexLease::acquire(kLock, kUs, fs, {}, 0s, 3600s);
    ASSERT_TRUE(std::holds_alternative<IndexLease::Unavailable>(result));
    EXPECT_EQ(std::get<IndexLease::Unavailable>(result).reason, "reading index.lock: device not configured");

    // Another machine writes between our write and our re-read.
    auto racing = std::make_shared<FakeLeaseFS>();
    racing->afterWrite = [&] {
        racing->afterWrite = nullptr;
        racing->put(payload("H3", "Cart", Clock::now()));
    };
    result = IndexLease::acquire(kLock, kUs, racing, {}, 0.01s, 3600s);
    ASSERT_TRUE(std::holds_alternative<IndexLease::Denied>(result));
    EXPECT_EQ(std::get<IndexLease::Denied>(result).holderName, "Cart");
    EXPECT_EQ(racing->stored()->hostID, "H3");
}

TEST(IndexLeaseTest, HeartbeatRewritesTheFileUntilAnotherMachineTakesOver) {
    auto fs = std::make_shared<FakeLeaseFS>();
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::optional<std::string>> lostCalls;
    const auto lease = acquired(IndexLease::acquire(kLock, kUs, fs, {}, 0s, 0s, [&](const auto& holder) {
        std::lock_guard guard(m);
        lostCalls.push_back(holder);
        cv.notify_all();
    }));
    ASSERT_TRUE(lease);
    const int before = fs->writeCount();
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(fs->writeCount(), before + 2); // every 0.01 s

    fs->removeLock(kLock); // deleted by someone else: written again
    for (int i = 0; i < 200 && !fs->stored(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs->stored());
    EXPECT_EQ(fs->stored()->leaseToken, lease->token());
    EXPECT_EQ(fs->stored()->acquiredAt, lease->acquiredAt());

    fs->put(payload("H2", "Edit Bay", Clock::now()));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return !lostCalls.empty(); }));
    }
    EXPECT_FALSE(lease->isHeld());
    const int afterLoss = fs->writeCount();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(fs->writeCount(), afterLoss);
    EXPECT_EQ(fs->stored()->hostID, "H2");
    lease->release(); // lost: the other machine's file stays
    EXPECT_EQ(fs->stored()->hostID, "H2");
    std::lock_guard guard(m);
    EXPECT_EQ(lostCalls, (std::vector<std::optional<std::string>>{"Edit Bay"}));
}

// A heartbeat that has passed its check when release() is called must not write after it returns.
TEST(IndexLeaseTest, NoHeartbeatWritesAfterReleaseReturns) {
    auto fs = std::make_shared<FakeLeaseFS>();
    const auto lease = acquired(IndexLease::acquire(kLock, kUs, fs, {}, 0s, 0s));
    ASSERT_TRUE(lease);

    std::mutex m;
    std::condition_variable cv;
    bool inRead = false;
    bool proceed = false;
    fs->beforeRead = [&] {
        std::unique_lock lock(m);
        if (inRead) return; // only the first read is held up
        inRead = true;
        cv.notify_all();
        cv.wait(lock, [&] { return proceed; });
    };
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return inRead; }));
    }
    std::atomic<bool> released = false;
    std::thread releaser([&] {
        lease->release();
        released = true;
    });
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(m);
        proceed = true;
    }
    cv.notify_all();
    releaser.join();
    ASSERT_TRUE(released);
    const int writesAtRelease = fs->writeCount();
    EXPECT_FALSE(fs->stored());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs->stored());
    EXPECT_EQ(fs->writeCount(), writesAtRelease);
    lease->release(); // twice: nothing
}

TEST(IndexLeaseTest, DisposalRemovesTheOwnLockFile) {
    auto fs = std::make_shared<FakeLeaseFS>();
    auto lease = acquired(IndexLease::acquire(kLock, kUs, fs, {}, 0s, 3600s));
    ASSERT_TRUE(fs->stored());
    lease.reset();
    for (int i = 0; i < 400 && fs->stored(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(fs->stored());
}

TEST(IndexLeaseDisk, UnreadableOrUnwritableLockIsUnavailable) {
    TempDir dir;
    auto disk = std::make_shared<DiskIndexLeaseFileSystem>();
    auto result = IndexLease::acquire(dir / "missing" / "index.lock", kUs, disk, {}, 0s, 3600s);
    ASSERT_TRUE(std::holds_alternative<IndexLease::Unavailable>(result));
    EXPECT_EQ(std::get<IndexLease::Unavailable>(result).reason.rfind("writing index.lock: ", 0), 0u);

    std::filesystem::create_directories(dir / "odd" / "index.lock"); // a folder where the file belongs
    result = IndexLease::acquire(dir / "odd" / "index.lock", kUs, disk, {}, 0s, 3600s);
    ASSERT_TRUE(std::holds_alternative<IndexLease::Unavailable>(result));
    EXPECT_EQ(std::get<IndexLease::Unavailable>(result).reason.rfind("reading index.lock: ", 0), 0u);

    // A garbled file that has gone cold is claimed.
    testing::writeBytes(dir / "index.lock", "{garbage");
    std::filesystem::last_write_time(dir / "index.lock",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    const auto lease = acquired(IndexLease::acquire(dir / "index.lock", kUs, disk, {}, 0s, 3600s));
    ASSERT_TRUE(lease);
    EXPECT_TRUE(IndexLeaseLockPayload::decode(testing::readBytes(dir / "index.lock")));
    lease->release();
    EXPECT_FALSE(std::filesystem::exists(dir / "index.lock"));
}

TEST(IndexLeaseIdentityTest, HostIDPersistsAndSurvivesAnUnwritableStore) {
    TempDir dir;
    const auto store = dir / "Quillon" / "host-id";
    const std::string first = IndexLeaseIdentity::persistentHostID(store);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(IndexLeaseIdentity::persistentHostID(store), first);
    testing::writeBytes(store, "  MY-HOST \n");
    EXPECT_EQ(IndexLeaseIdentity::persistentHostID(store), "MY-HOST");

    testing::writeBytes(dir / "blocker", "a file, not a folder");
    const auto unwritable = dir / "blocker" / "host-id";
    const std::string a = IndexLeaseIdentity::persistentHostID(unwritable);
    const std::string b = IndexLeaseIdentity::persistentHostID(unwritable);
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    EXPECT_FALSE(IndexLeaseIdentity::computerName().empty());
}

// Two processes, two machine identities, one lock file.
class IndexLeaseTwoProcesses : public ::testing::Test {
protected:
    std::unique_ptr<testing::ChildProcess> holder(const std::string& hostID, const std::string& name,
                                                  const std::string& heartbeat = "0.05") {
        return std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{testing::helperPath(), "lease", lock.string(), hostID, name, heartbeat});
    }
    IndexLease::Acquisition acquireHere(IndexLease::Now now = {}, IndexLease::OnLost onLost = {}) {
        return IndexLease::acquire(lock, IndexLeaseIdentity{"HOST-B", "Studio B", ::getpid()},
                                   std::make_shared<DiskIndexLeaseFileSystem>(), std::move(now), 50ms, 0.05s,
                                   std::move(onLost));
    }
    TempDir dir;
    std::filesystem::path lock = dir / "index.lock";
};

TEST_F(IndexLeaseTwoProcesses, AHeldLeaseDeniesTheOtherMachineUntilReleased) {
    auto a = holder("HOST-A", "Studio A");
    ASSERT_EQ(a->readLine(), "acquired");
    auto result = acquireHere();
    ASSERT_TRUE(std::holds_alternative<IndexLease::Denied>(result));
    EXPECT_EQ(std::get<IndexLease::Denied>(result).holderName, "Studio A");

    a->send("release");
    ASSERT_EQ(a->readLine(), "released");
    EXPECT_FALSE(std::filesystem::exists(lock));
    const auto lease = acquired(acquireHere());
    ASSERT_TRUE(lease);

    auto late = holder("HOST-A", "Studio A");
    EXPECT_EQ(late->readLine(), "denied Studio B");
    lease->release();
}

TEST_F(IndexLeaseTwoProcesses, ACrashedHolderBlocksUntilItsLockGoesStale) {
    auto a = holder("HOST-A", "Studio A");
    ASSERT_EQ(a->readLine(), "acquired");
    a->send("exit");
    a->wait();
    ASSERT_TRUE(std::filesystem::exists(lock)); // left behind

    EXPECT_TRUE(std::holds_alternative<IndexLease::Denied>(acquireHere()));
    const auto lease = acquired(acquireHere([] { return Clock::now() + 91s; }));
    ASSERT_TRUE(lease);
    EXPECT_EQ(IndexLeaseLockPayload::decode(testing::readBytes(lock))->hostID, "HOST-B");
    lease->release();
}

TEST_F(IndexLeaseTwoProcesses, AHolderWhoseLockIsTakenOverConcedes) {
    auto a = holder("HOST-A", "Studio A");
    ASSERT_EQ(a->readLine(), "acquired");
    // This machine's clock runs far ahead, so A's lock looks stale here and is claimed. A heartbeat
    // of A that read the file just before our write may overwrite it once: then we are denied, as
    // the last writer wins, and try again.
    std::shared_ptr<IndexLease> lease;
    for (int attempt = 0; attempt < 5 && !lease; ++attempt)
        lease = acquired(acquireHere([] { return Clock::now() + 120s; }));
    ASSERT_TRUE(lease);
    EXPECT_EQ(a->expectLine("lost"), "lost Studio B");
    std::this_thread::sleep_for(150ms); // A writes no more
    EXPECT_EQ(IndexLeaseLockPayload::decode(testing::readBytes(lock))->hostID, "HOST-B");
    a->send("release"); // a lost lease releases nothing
    ASSERT_EQ(a->readLine(), "released");
    EXPECT_EQ(IndexLeaseLockPayload::decode(testing::readBytes(lock))->hostID, "HOST-B");
    lease->release();
    EXPECT_FALSE(std::filesystem::exists(lock));
}

} // namespace
} // namespace quillon::index
