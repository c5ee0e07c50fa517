#include "sidecar/files/SidecarIO.h"
#include "core/platform/FileError.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarFileIO.h"
#include "sidecar/files/SidecarFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <future>
#include <thread>

namespace quillon::sidecar {
namespace {

using namespace std::chrono_literals;
using Kind = SidecarIO::Failure::Kind;
namespace fs = std::filesystem;

// A gate a test opens to let a hung body return.
class Latch {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        signal_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_ = false;
};

std::unique_ptr<SidecarIO::Engine> engine(int lanes, double timeout, double cooldown) {
    return std::make_unique<SidecarIO::Engine>(lanes, "test-io", timeout, cooldown, [](const fs::path& p) {
        return p.begin() != p.end() && std::next(p.begin()) != p.end() ? "/" + std::next(p.begin())->string()
                                                                       : std::string("/");
    });
}

template <class F> std::optional<SidecarIO::Failure> failureOf(F&& f) {
    try {
        f();
    } catch (const SidecarIO::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(SidecarIO, EngineSettingsAndLanes) {
    EXPECT_EQ(engine(0, 1, 1)->laneCount(), 1u);
    auto four = engine(4, 1, 1);
    ASSERT_EQ(four->laneCount(), 4u);
    EXPECT_EQ(four->lane(2).queueLabel(), "test-io.2.gen0");
    EXPECT_EQ(four->laneIndex("abc"), 3u); // djb2("abc") = 193485963
    struct Case {
        double timeout, cooldown, wantTimeout, wantCooldown;
    };
    for (const auto& c :
         {Case{0, -1, 0.001, 0}, Case{-5, NAN, 0.001, 0}, Case{NAN, 2, 0.001, 2}, Case{3, 4, 3, 4}}) {
        auto e = engine(1, c.timeout, c.cooldown);
        EXPECT_EQ(e->operationTimeout(), c.wantTimeout);
        EXPECT_EQ(e->unreachableCooldown(), c.wantCooldown);
    }
}

TEST(SidecarIO, ValuesAndErrorsPassThrough) {
    auto e = engine(2, 5, 30);
    EXPECT_EQ(e->run(SidecarIO::Op::read, "/V/a", [](const SidecarIO::Operation&) { return 42; }), 42);
    EXPECT_THROW(e->run(SidecarIO::Op::write, "/V/a",
                        [](const SidecarIO::Operation&) -> void {
                            throw core::FileError::failed("write", "/V/a", EIO);
                        }),
                 core::FileError);
}

TEST(SidecarIO, AHungVolumeIsRefusedUntilItAnswersOrTheCooldownEnds) {
    auto e = engine(1, 0.1, 30);
    Latch latch;
    std::vector<SidecarIO::Event> events;
    std::mutex eventsMutex;
    e->setObserver([&](const SidecarIO::Event& event) {
        std::lock_guard lock(eventsMutex);
        events.push_back(event);
    });
    std::atomic<bool> hungReturned{false};
    const auto start = std::chrono::steady_clock::now();
    auto hung = failureOf([&] {
        e->run(SidecarIO::Op::read, "/Card/clip.quill.json", [&](const SidecarIO::Operation& op) {
            latch.wait();
            hungReturned = op.lost();
        });
    });
    ASSERT_TRUE(hung);
    EXPECT_EQ(*hung, SidecarIO::Failure::volumeUnresponsive("/Card"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(e->lane(0).queueLabel(), "test-io.0.gen1");

    // Refused at once without running, while another volume still works on the fresh lane thread.
    std::atomic<bool> ran{false};
    auto refused =
        failureOf([&] { e->run(SidecarIO::Op::exists, "/Card/other", [&](const auto&) { ran = true; }); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, SidecarIO::Failure::volumeUnreachable("/Card"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(e->run(SidecarIO::Op::read, "/Disk/x", [](const auto&) { return 7; }), 7);

    // The late answer lifts the mark; its result goes nowhere.
    latch.open();
    for (int i = 0; i < 200 && e->isUnreachable("/Card", std::chrono::system_clock::now()); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(e->isUnreachable("/Card", std::chrono::system_clock::now()));
    EXPECT_TRUE(hungReturned) << "the body saw that it had lost";
    e->run(SidecarIO::Op::exists, "/Card/other", [&](const auto&) { ran = true; });
    EXPECT_TRUE(ran);
    std::lock_guard lock(eventsMutex);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().phase, SidecarIO::Phase::begin);
    EXPECT_EQ(events.front().url, "/Card/clip.quill.json");
}

TEST(SidecarIO, MarksExpireAfterTheCooldown) {
    auto e = engine(1, 0.05, 0.2);
    Latch latch;
    EXPECT_TRUE(
        failureOf([&] { e->run(SidecarIO::Op::read, "/Card/a", [&](const auto&) { latch.wait(); }); }));
    const auto now = std::chrono::system_clock::now();
    EXPECT_TRUE(e->isUnreachable("/Card", now));
    EXPECT_TRUE(e->isUnreachable("/Card", now - 10s)) << "a negative elapsed time keeps the mark";
    EXPECT_FALSE(e->isUnreachable("/Card", now + 1s));
    EXPECT_FALSE(e->isUnreachable("/Card", now)) << "the expired mark was removed";
    latch.open();
}

TEST(SidecarIO, WorkQueuedBehindAHungCallIsCongestedAndNeverRuns) {
    auto e = engine(1, 0.3, 30);
    Latch latch;
    auto first = std::async(std::launch::async, [&] {
        return failureOf([&] { e->run(SidecarIO::Op::read, "/A/1", [&](const auto&) { latch.wait(); }); });
    });
    std::this_thread::sleep_for(100ms); // the first body is running
    std::atomic<bool> secondRan{false};
    auto second =
        failureOf([&] { e->run(SidecarIO::Op::write, "/B/2", [&](const auto&) { secondRan = true; }); });
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, SidecarIO::Failure::laneCongested("/B"));
    EXPECT_FALSE(e->isUnreachable("/B", std::chrono::system_clock::now()));
    auto firstFailure = first.get();
    ASSERT_TRUE(firstFailure);
    EXPECT_EQ(firstFailure->kind(), Kind::volumeUnresponsive);
    // The lane was replaced: new work starts at once.
    EXPECT_EQ(e->run(SidecarIO::Op::read, "/B/3", [](const auto&) { return 3; }), 3);
    latch.open();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondRan) << "an abandoned write must never run";
}

TEST(SidecarFileIO, WritesReplaceWholeAndLeaveNoTemporaries) {
    test::TempDir dir;
    const fs::path target = dir / "A001.mov.quill.json";
    SidecarFileIO::atomicWrite("first", target);
    SidecarFileIO::atomicWrite("second", target);
    EXPECT_EQ(SidecarFileIO::readIfPresent(target), "second");
    EXPECT_TRUE(SidecarFileIO::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_THROW(SidecarFileIO::atomicWrite("x", dir / "missing" / "a.quill.json"), core::FileError);
    EXPECT_FALSE(SidecarFileIO::exists(dir / "missing"));
    EXPECT_EQ(SidecarFileIO::read(dir / "none.quill.json").kind, SidecarFileIO::ReadOutcome::Kind::absent);

    // A media name of 240 bytes still gets its sidecar written: the temporary name is shortened.
    const std::string media = std::string(229, 'm') + ".mov"; // 233 bytes
    const fs::path longTarget = dir / (media + ".quill.json");
    ASSERT_EQ(longTarget.filename().native().size(), 244u);
    SidecarFileIO::atomicWrite("long", longTarget);
    EXPECT_EQ(SidecarFileIO::readIfPresent(longTarget), "long");
    EXPECT_LE(SidecarFiles::temporaryName(longTarget.filename().native(), core::Uuid::random()).size(), 255u);
}

// A writer killed between writing and renaming leaves its hidden temporary; the next write of the same
// sidecar removes it. Temporaries of other files, fresh ones (a write still going on) and anything that
// is not a regular file stay.
TEST(SidecarFileIO, AWriteRemovesItsSidecarsStaleTemporaries) {
    test::TempDir dir;
    const std::string name = "A001.mov.quill.json";
    const std::string longName = std::string(233, 'm') + ".quill.json"; // its temporaries are shortened
    const std::string longOther = "x" + std::string(232, 'm') + ".quill.json";
    const auto temporary = [](const std::string& of) {
        return SidecarFiles::temporaryName(of, core::Uuid::random());
    };
    const auto plant = [&](const std::string& file, bool stale) {
        std::ofstream(dir / file) << "partial";
        if (stale) fs::last_write_time(dir / file, fs::file_time_type::clock::now() - 1h);
        return file;
    };
    struct Planted {
        std::string file;
        bool removed;
    };
    const Planted planted[] = {
        {plant(temporary(name), true), true},
        {plant(temporary(name), true), true},
        {plant(temporary(longName), true), true},
        {plant(temporary(name), false), false},                 // a write still going on
        {plant(temporary("A002.mov.quill.json"), true), false}, // another sidecar's
        {plant(temporary("A001.mov"), true), false},            // the media file's
        {plant(temporary(name + ".bak"), true), false},         // a longer name's
        {plant(temporary(longOther), true), false},             // another long name's
        {plant("." + name + "." + core::text::lowercased(core::Uuid::random().toString()) + ".tmp", true),
         false}, // not a UUID as this writer spells it
        {plant("." + name + ".tmp", true), false},
    };
    const std::string folderLike = temporary(name);
    fs::create_directory(dir / folderLike);
    fs::last_write_time(dir / folderLike, fs::file_time_type::clock::now() - 1h);

    SidecarFileIO::atomicWrite("new", dir / name);
    SidecarFiles::replaceAtomically(dir / longName, "long");
    for (const auto& p : planted)
        EXPECT_EQ(fs::exists(dir / p.file), !p.removed) << p.file;
    EXPECT_TRUE(fs::is_directory(dir / folderLike));
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / name), "new");
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / longName), "long");
}

TEST(SidecarFileIO, ReadsOnlyRegularFiles) {
    test::TempDir dir;
    std::ofstream(dir / "secret.json") << "{\"token\":1}";
    fs::create_symlink(dir / "secret.json", dir / "clip.mov.quill.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.quill.json").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.quill.json");
    for (const char* name : {"clip.mov.quill.json", "fifo.quill.json", "folder.quill.json"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SidecarFileIO::read(dir / name).kind, SidecarFileIO::ReadOutcome::Kind::failed) << name;
        EXPECT_EQ(SidecarFileIO::readIfPresent(dir / name), std::nullopt) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << name;
    }
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / "secret.json"), "{\"token\":1}");
}

TEST(SidecarFileIO, AWriteAbandonedByItsDeadlineNeverLands) {
    test::TempDir dir;
    auto e = engine(1, 0.2, 0);
    const fs::path target = dir / "clip.quill.json";
    Latch latch;
    auto blocker = std::async(std::launch::async, [&] {
        return failureOf(
            [&] { e->run(SidecarIO::Op::read, "/elsewhere", [&](const auto&) { latch.wait(); }); });
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_THROW(SidecarFileIO::atomicWrite(*e, "stale", target), SidecarIO::Failure);
    SidecarFileIO::atomicWrite(*e, "newer", target);
    latch.open();
    blocker.get();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(SidecarFileIO::readIfPresent(target), "newer");
}

TEST(SidecarFileGate, OneHolderAtATimeInArrivalOrder) {
    SidecarFileGate gate;
    gate.acquire("/v/a");
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            gate.acquire("/v/a");
            {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            }
            gate.release("/v/a");
        });
        std::this_thread::sleep_for(50ms); // arrive in index order
    }
    {
        std::lock_guard lock(orderMutex);
        EXPECT_TRUE(order.empty());
    }
    gate.releaseSoon("/v/a");
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(gate.isHeld("/v/a"));
    gate.release("/v/never-held");
    EXPECT_FALSE(gate.isHeld("/v/never-held"));
}

TEST(SidecarFileGate, ListsTakeEachPathOnceInOneOrder) {
    SidecarFileGate gate;
    gate.acquire(std::vector<std::string>{"/b", "/a", "/b"});
    EXPECT_TRUE(gate.isHeld("/a"));
    gate.release(std::vector<std::string>{"/a", "/b"});
    gate.acquire(std::vector<std::string>{});

    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                SidecarFileGate::Hold hold(gate, i % 2 ? std::vector<std::string>{"/a", "/b"}
                                                       : std::vector<std::string>{"/b", "/a"});
            }
            ++done;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(done, 8);
    EXPECT_FALSE(gate.isHeld("/a"));
    EXPECT_FALSE(gate.isHeld("/b"));
}

} // namespace
} // namespace quillon::sidecar
