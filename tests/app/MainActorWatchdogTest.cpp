#include "LibraryViewModelFixture.h"
#include "app/shell/MainActorWatchdog.h"
#include "app/shell/ProbeRoster.h"
#include "app/shell/SelectionPerf.h"
#include "core/platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/DeathTestFolder.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;
using quillon::app::test::pumpUntil;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
    return files;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blocks the main thread for `block`, from inside its event loop.
void blockMainThread(std::chrono::milliseconds block) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [block] { std::this_thread::sleep_for(block); }, Qt::QueuedConnection);
}

TEST(MainActorWatchdog, SampleThrottleAllowsOneSamplePerCooldown) {
    MainActorWatchdog::SampleThrottle throttle;
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    struct Case {
        std::chrono::steady_clock::duration at;
        bool fires;
    };
    for (const auto& c : {Case{0s, true}, Case{10s, false}, Case{29s, false}, Case{30s, true}, Case{59s, false},
                          Case{61s, true}}) {
        EXPECT_EQ(throttle.fire(t0 + c.at), c.fires) << std::chrono::duration<double>(c.at).count() << " s";
    }
}

TEST(MainActorWatchdog, SampleFileNamesCarryLocalTimeAndRoundedLateness) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    const auto date = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(MainActorWatchdog::sampleFileName(3012.6, date), "stall-20261217-090507-3013ms.txt");
    EXPECT_EQ(MainActorWatchdog::sampleFileName(3012.5, date), "stall-20261217-090507-3013ms.txt");
    EXPECT_EQ(MainActorWatchdog::sampleFileName(3012.4, date), "stall-20261217-090507-3012ms.txt");
}

TEST(MainActorWatchdog, ALateMainThreadIsLoggedWhileHeldThenLetGoThenRecovered) {
    quillon::test::TempDir dir;
    quillon::test::LogLines log;
    {
        MainActorWatchdog watchdog(dir / "stalls");
        pumpUntil([] { return false; }, 0.6); // a few quiet readings
        EXPECT_THAT(log.starting("[watchdog] main actor"), IsEmpty()) << "nothing is logged while the main thread keeps up";
        blockMainThread(1500ms);
        ASSERT_TRUE(pumpUntil([&] { return !log.starting("[watchdog] main actor recovered").empty(); }, 10));
    }
    const auto lines = log.starting("[watchdog] main actor");
    ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
    // Held readings every 250 ms from 500 ms on, then the one that saw the probe run, then recovery. An idle
    // main thread gets a fresh probe every other reading, so the block is caught within 500 ms of its start.
    const std::size_t held = lines.size() - 2;
    EXPECT_GE(held, 1u);
    EXPECT_LE(held, 5u) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < held; ++i)
        EXPECT_THAT(lines[i], MatchesRegex(R"(\[watchdog\] main actor late \(still held\) — [0-9]+\.[0-9]ms behind)"));
    EXPECT_THAT(lines[held], MatchesRegex(R"(\[watchdog\] main actor late \(let go\) — 1[0-9]{3}\.[0-9]ms behind)"));
    EXPECT_THAT(lines.back(), MatchesRegex(R"(\[watchdog\] main actor recovered — [0-9]+\.[0-9]ms)"));
    EXPECT_THAT(filesIn(dir / "stalls"), IsEmpty()) << "a late main thread is not sampled";
}

TEST(MainActorWatchdog, AStalledMainThreadIsSampledOnceWhileStillHeld) {
    quillon::test::TempDir dir;
    quillon::test::LogLines log;
    {
        MainActorWatchdog watchdog(dir / "stalls");
        blockMainThread(3600ms);
        ASSERT_TRUE(pumpUntil([&] { return !log.starting("[watchdog] main actor recovered").empty(); }, 20));
    }
    const auto lines = log.starting("[watchdog] main actor");
    EXPECT_THAT(lines, Contains(MatchesRegex(R"(\[watchdog\] main actor stalled \(still held\) — 3[0-9]{3}\.[0-9]ms behind)")));
    EXPECT_THAT(lines, Contains(MatchesRegex(R"(\[watchdog\] main actor stalled \(let go\) — 3[0-9]{3}\.[0-9]ms behind)")));

    const auto files = filesIn(dir / "stalls");
    ASSERT_THAT(files, SizeIs(1)) << "one sample per stall within the cooldown";
    EXPECT_THAT(files[0].filename().string(), MatchesRegex(R"(stall-[0-9]{8}-[0-9]{6}-3[0-9]{3}ms\.txt)"));
    const auto written = log.starting("[watchdog] sample written");
    ASSERT_THAT(written, SizeIs(1));
    EXPECT_THAT(written[0], HasSubstr("(status 0) \u2192 " + files[0].string()));
    // The main thread was caught inside the sleep that blocked it.
    const auto sample = contentOf(files[0]);
    EXPECT_THAT(sample, AllOf(HasSubstr("Thread "), HasSubstr("\"main-thread\""), HasSubstr("nanosleep"))) << sample;
}

TEST(MainActorWatchdog, MeasuredLatenessIncludesTheTimeTheMainThreadWasBusy) {
    std::atomic<double> lateness{-1};
    std::thread measurer([&] {
        lateness = MainActorWatchdog::measureLatenessMs([] { blockMainThread(400ms); });
    });
    ASSERT_TRUE(pumpUntil([&] { return lateness.load() >= 0; }, 10));
    measurer.join();
    EXPECT_GE(lateness.load(), 390);
}

TEST(ProbeRoster, OneLinePerLiveProbeWithBuildAndCommit) {
    const auto probes = ProbeRoster::activeProbes(false);
    ASSERT_THAT(probes, SizeIs(4));
    EXPECT_THAT(ProbeRoster::activeProbes(true), SizeIs(5));
    EXPECT_EQ(ProbeRoster::activeProbes(true).back().id, "watchdog-selftest");
    const auto lines = ProbeRoster::lines(probes, "1.4.2 (317)", "abc1234");
    ASSERT_THAT(lines, SizeIs(4));
    EXPECT_EQ(lines[0], "PROBE-ALIVE selperf-marks build=1.4.2 (317) sha=abc1234 \u2014 named selection stages: player "
                        "load, DB recalls, waveform, filmstrip");
}

TEST(ProbeRoster, NothingIsWrittenOrArmedWhileSelectionTimingIsOff) {
    SelectionPerf::setEnabled(false);
    quillon::test::LogLines log;
    EXPECT_EQ(ProbeRoster::emitRoster(), 0);
    EXPECT_FALSE(MainActorWatchdog::start());
    EXPECT_THAT(log.starting("PROBE-ALIVE"), IsEmpty());
    EXPECT_THAT(log.starting("[watchdog]"), IsEmpty());
}

// Arming is once per process, so it runs in a child process of its own (a fresh run of this binary).
TEST(MainActorWatchdogDeathTest, LaunchArmsOnceWritesTheRosterAndPassesItsSelfTest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quillon::test::DeathTestFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    core::UserDefaults::openFile(dir / "config" / "Quillon" / "defaults.json")->setBool("Quillon.watchdogSelfTest", true);
    EXPECT_EXIT(
        {
            SelectionPerf::setEnabled(true);
            quillon::test::LogLines log;
            const int roster = ProbeRoster::emitRoster();
            const bool first = MainActorWatchdog::start();
            const bool second = MainActorWatchdog::start();
            const bool selfTested = pumpUntil([&] { return !log.starting("[watchdog] SELFTEST").empty(); }, 10);
            const auto selfTest = log.starting("[watchdog] SELFTEST");
            std::fprintf(stderr, "roster=%d first=%d second=%d selftest=%s\n", roster, first, second,
                         selfTested ? selfTest[0].c_str() : "none");
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        R"(\[watchdog\] armed — poll 250ms, late 500ms, stall 3000ms, samples → .*/state/Quillon/Logs/stalls)"
        R"((.|
)*roster=5 first=1 second=0 selftest=\[watchdog\] SELFTEST PASS — injected 600ms, observed [0-9]+\.[0-9]ms)");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace quillon::app
