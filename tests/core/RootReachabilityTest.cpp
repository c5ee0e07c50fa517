#include "core/scan/RootReachability.h"
#include "core/concurrency/Deadline.h"
#include "core/platform/FileIO.h"
#include "support/Latch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;
using namespace quillon;
using core::RootReachability;
using Paths = std::vector<fs::path>;

TEST(RootReachability, KeepsInputOrderWhateverOrderTheProbesFinishIn) {
    // Each probe waits for the one after it, so they can only finish in reverse order, and only when
    // all of them run at once.
    const Paths roots{"/r0", "/r1", "/r2", "/r3"};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t finishedFrom = roots.size();
    const auto probe = [&](const fs::path& root) {
        const std::size_t i = static_cast<std::size_t>(root.native().back() - '0');
        std::unique_lock lock(mutex);
        const bool inTurn = changed.wait_for(lock, std::chrono::seconds(10), [&] { return finishedFrom == i + 1; });
        finishedFrom = i;
        changed.notify_all();
        return inTurn && i != 1;
    };
    EXPECT_EQ(RootReachability::reachableRootsConcurrently(roots, probe), (Paths{"/r0", "/r2", "/r3"}));
}

TEST(RootReachability, ProbesRepeatedRootsEachTimeAndAnswersEmptyInputAtOnce) {
    std::atomic<int> calls{0};
    const auto probe = [&](const fs::path& root) {
        ++calls;
        if (root == "/throws") throw std::runtime_error("probe failed");
        return root != "/down";
    };
    EXPECT_EQ(RootReachability::reachableRootsConcurrently({"/a", "/down", "/a", "/throws", "/b"}, probe),
              (Paths{"/a", "/a", "/b"}));
    EXPECT_EQ(calls.load(), 5);
    EXPECT_TRUE(RootReachability::reachableRootsConcurrently({}, probe).empty());
    EXPECT_EQ(calls.load(), 5);
}

TEST(RootReachability, AHangingRootCostsOnlyItsProbeLimit) {
    // The second root's check hangs until the test lets it go; its probe gives up at its limit.
    // Shared with the abandoned check, which may still be waking after the test returns.
    const auto release = std::make_shared<test::Latch>();
    const auto probe = [&](const fs::path& root) {
        if (root != "/hangs") return true;
        return core::Deadline::bounded(0.2, [release] {
                   release->wait();
                   return true;
               })
            .value_or(false);
    };
    const auto start = std::chrono::steady_clock::now();
    const auto reachable = RootReachability::reachableRootsConcurrently({"/first", "/hangs", "/third"}, probe);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    release->open();
    EXPECT_EQ(reachable, (Paths{"/first", "/third"}));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(RootReachability, ProbeAnswersForAReadableFolderOnly) {
    test::TempDir dir;
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "full");
    core::atomicWriteFile(dir / "full" / "clip.mov", "x");
    core::atomicWriteFile(dir / "file.mov", "x");
    fs::create_directory_symlink(dir / "loop", dir / "loop");
    struct Case {
        fs::path root;
        bool reachable;
    };
    const Case cases[] = {{dir / "empty", true},   {dir / "full", true},     {dir / "missing", false},
                          {dir / "file.mov", false}, {dir / "loop", false}};
    for (const auto& c : cases)
        EXPECT_EQ(RootReachability::probe(c.root), c.reachable) << c.root;
}
