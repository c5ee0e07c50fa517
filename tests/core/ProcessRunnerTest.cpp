#include "core/platform/ProcessRunner.h"
#include "core/concurrency/CancellationError.h"
#include "core/platform/ProcessLiveness.h"
#include "core/platform/ProcessTree.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace quillon::core;
using namespace std::chrono_literals;
using quillon::test::TempDir;
using Clock = std::chrono::steady_clock;
using Result = ProcessRunner::Result;
using Deadline = ProcessRunner::DeadlineSeconds;
using Idle = ProcessRunner::IdleTimeoutSeconds;

namespace {

const std::filesystem::path kSh = "/bin/sh";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class P> bool eventually(P predicate, std::chrono::milliseconds limit = 5000ms) {
    const auto until = Clock::now() + limit;
    while (!predicate()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::vector<std::int32_t> pidsIn(const std::string& text) {
    std::vector<std::int32_t> pids;
    std::istringstream in(text);
    for (std::int32_t pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

std::optional<std::int32_t> pidInFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::int32_t pid = 0;
    if (in >> pid) return pid;
    return std::nullopt;
}

// Kills strays a failing test may leave behind.
struct Strays {
    std::vector<std::int32_t> pids;
    ~Strays() {
        for (auto pid : pids)
            ::kill(pid, SIGKILL);
    }
};

// ---------------------------------------------------------------------------------------------
// Results of children that end on their own

struct EndCase {
    std::string script;
    std::int32_t status;
    std::string out;
    std::string err;
};

TEST(ProcessRunner, ReportsOutputAndTheWayTheChildEnded) {
    const EndCase cases[] = {
        {"printf 'a\\nb'; printf 'oops' >&2; exit 3", 3, "a\nb", "oops"},
        {"exit 0", 0, "", ""},
        {"printf x; kill -TERM $$", SIGTERM, "x", ""},
        {"kill -KILL $$", SIGKILL, "", ""},
        {"printf '\\377\\000z'; exit 255", 255, std::string("\xff\0z", 3), ""}, // bytes intact, zero included
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Result r = ProcessRunner::run(kSh, {"-c", c.script});
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.stdout, c.out);
        EXPECT_EQ(r.stderr, c.err);
    }
}

TEST(ProcessRunner, PassesArgumentsVerbatimWithoutAShell) {
    Result r = ProcessRunner::run("/usr/bin/printf", {"%s|", "a b", "$HOME", "*", "x;y", "'q'", ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stdout, "a b|$HOME|*|x;y|'q'||");
}

TEST(ProcessRunner, ChildGetsNullInputAndNoInheritedDescriptors) {
    // A descriptor opened without close-on-exec, as a library might.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    std::string script = "cat; test -e /proc/self/fd/" + std::to_string(leaky) + " && echo leaked; echo done";
    std::future<Result> run = std::async(std::launch::async, [&] {
        return ProcessRunner::run(kSh, {"-c", script});
    });
    auto state = run.wait_for(10s);
    ::close(leaky);
    ASSERT_EQ(state, std::future_status::ready) << "standard input must not wait for a terminal";
    EXPECT_EQ(run.get().stdout, "done\n");
}

TEST(ProcessRunner, LaunchFailuresThrowTheSystemError) {
    TempDir dir;
    std::ofstream(dir / "plain.txt") << "#!/bin/sh\necho hi\n";
    struct Case {
        std::filesystem::path executable;
        int error;
    };
    const Case cases[] = {
        {dir / "missing-tool", ENOENT},
        {dir / "plain.txt", EACCES}, // not executable
        {dir.path(), EACCES},        // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable.string());
        try {
            ProcessRunner::run(c.executable, {"x"});
            ADD_FAILURE() << "no error thrown";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
        }
    }
    EXPECT_THROW(ProcessRunner::run(kSh, {"-c", std::string("echo a\0b", 8)}), std::system_error)
        << "a zero byte would silently cut the argument";
}

TEST(ProcessRunner, CapturesTensOfMegabytesOnBothStreamsWhole) {
    TempDir dir;
    std::string payload;
    payload.reserve(24 << 20);
    for (std::uint32_t i = 0; payload.size() < (24u << 20); ++i)
        payload += std::to_string(i * 2654435761u) + '\n';
    std::ofstream(dir / "big", std::ios::binary) << payload;
    // Both streams are written at once: reading one while the other fills up would deadlock.
    std::string script = "cat big & cat big >&2; wait";
    auto start = Clock::now();
    Result r = ProcessRunner::run("/usr/bin/env", {"-C", dir.path().string(), "/bin/sh", "-c", script},
                                  Deadline{60});
    EXPECT_FALSE(r.timedOut) << "took " << secondsSince(start) << " s";
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.stdout.size(), payload.size());
    ASSERT_EQ(r.stderr.size(), payload.size());
    EXPECT_TRUE(r.stdout == payload);
    EXPECT_TRUE(r.stderr == payload);
}

// ---------------------------------------------------------------------------------------------
// Bounds

TEST(ProcessRunner, UnusableBoundsLeaveTheRunUnbounded) {
    const double unusable[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double bound : unusable) {
        SCOPED_TRACE(bound);
        // The child outlives any bound a misread value could give (0 s or a tiny positive one).
        Result a = ProcessRunner::run(kSh, {"-c", "sleep 0.15; echo done"}, Deadline{bound}, 0.01);
        Result b = ProcessRunner::run(kSh, {"-c", "sleep 0.15; echo done"}, Idle{bound}, 0.01);
        Result c =
            ProcessRunner::run(kSh, {"-c", "sleep 0.15; echo done"}, Deadline{bound}, Idle{bound}, 0.01);
        for (const Result* r : {&a, &b, &c}) {
            EXPECT_FALSE(r->timedOut);
            EXPECT_EQ(r->status, 0);
            EXPECT_EQ(r->stdout, "done\n");
        }
    }
}

TEST(ProcessRunner, DeadlineEndsAChildThatRunsTooLong) {
    auto start = Clock::now();
    Result r = ProcessRunner::run(kSh, {"-c", "echo begun; exec sleep 30"}, Deadline{0.3}, 1.5);
    double elapsed = secondsSince(start);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, SIGTERM) << "ended by the polite signal, within the grace";
    EXPECT_EQ(r.stdout, "begun\n") << "output before the escalation is kept";
    EXPECT_GE(elapsed, 0.25);
    EXPECT_LT(elapsed, 1.5) << "no wait for the grace when the child ends on SIGTERM";
}

TEST(ProcessRunner, ChildIgnoringTermIsKilledAfterTheGrace) {
    auto start = Clock::now();
    Result r = ProcessRunner::run(kSh, {"-c", "trap '' TERM; sleep 30"}, Deadline{0.3}, 1.5);
    double elapsed = secondsSince(start);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, SIGKILL);
    EXPECT_GE(elapsed, 0.3 + 1.4) << "SIGKILL only after the grace";
    EXPECT_LT(elapsed, 0.3 + 2 * 1.5) << "ended by the kill, before the give-up";
}

TEST(ProcessRunner, IdleTimeoutTripsOnlyWhenBothStreamsFallSilent) {
    auto start = Clock::now();
    Result silent = ProcessRunner::run(kSh, {"-c", "echo hello; exec sleep 30"}, Idle{0.4}, 1.0);
    double elapsed = secondsSince(start);
    EXPECT_TRUE(silent.timedOut);
    EXPECT_EQ(silent.status, SIGTERM);
    EXPECT_EQ(silent.stdout, "hello\n");
    EXPECT_GE(elapsed, 0.35);
    EXPECT_LT(elapsed, 3.0);

    // Output on standard error alone keeps the run alive well past the idle time-out.
    Result chatty = ProcessRunner::run(
        kSh, {"-c", "i=0; while [ $i -lt 12 ]; do echo tick >&2; sleep 0.1; i=$((i+1)); done; echo end"},
        Idle{0.6}, 1.0);
    EXPECT_FALSE(chatty.timedOut);
    EXPECT_EQ(chatty.status, 0);
    EXPECT_EQ(chatty.stdout, "end\n");
}

TEST(ProcessRunner, DeadlineStillEndsAChildThatKeepsTalking) {
    auto start = Clock::now();
    Result r = ProcessRunner::run(kSh, {"-c", "while :; do echo tick; sleep 0.05; done"}, Deadline{1.0},
                                  Idle{0.5}, 1.0);
    double elapsed = secondsSince(start);
    EXPECT_TRUE(r.timedOut);
    EXPECT_GE(elapsed, 0.95) << "the idle time-out never trips while output flows";
    EXPECT_LT(elapsed, 4.0);
    EXPECT_THAT(r.stdout, testing::StartsWith("tick\ntick\n"));
}

TEST(ProcessRunner, DescendantHoldingThePipeDelaysTheResultByAtMostTheGrace) {
    Strays strays;
    auto start = Clock::now();
    // The shell ends at once; its background child keeps standard output open for 30 s.
    Result r = ProcessRunner::run(kSh, {"-c", "sleep 30 & echo $!; exit 4"}, Deadline{60}, 0.5);
    double elapsed = secondsSince(start);
    strays.pids = pidsIn(r.stdout);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 4);
    ASSERT_EQ(strays.pids.size(), 1u) << r.stdout;
    EXPECT_GE(elapsed, 0.45);
    EXPECT_LT(elapsed, 3.0);

    // The same with no bound at all: the default grace of 2 s applies.
    start = Clock::now();
    Result unbounded = ProcessRunner::run(kSh, {"-c", "sleep 30 & echo $!"});
    elapsed = secondsSince(start);
    for (auto pid : pidsIn(unbounded.stdout))
        strays.pids.push_back(pid);
    EXPECT_EQ(unbounded.status, 0);
    EXPECT_EQ(pidsIn(unbounded.stdout).size(), 1u);
    EXPECT_GE(elapsed, 1.9);
    EXPECT_LT(elapsed, 5.0);
}

TEST(ProcessRunner, EscalationEndsTheWholeTree) {
    Strays strays;
    // sleep 1: a child in the tree; sleep 2: a grandchild behind a nested shell; sleep 3: left the
    // tree (its parent ended) but not the process group; sleep 4: left the process group (setsid)
    // but not the tree. Every one ignores SIGTERM, so only the SIGKILL sweep can end it.
    const std::string script = "trap '' TERM; "
                               "sleep 31 & echo $!; "
                               "sh -c 'sleep 32 & echo $!; wait' & "
                               "(sleep 33 & echo $!) ; "
                               "setsid sleep 34 & echo $!; "
                               "wait";
    auto start = Clock::now();
    Result r = ProcessRunner::run(kSh, {"-c", script}, Deadline{0.5}, 0.5);
    strays.pids = pidsIn(r.stdout);
    EXPECT_TRUE(r.timedOut);
    EXPECT_LT(secondsSince(start), 3.0);
    ASSERT_EQ(strays.pids.size(), 4u) << r.stdout;
    for (auto pid : strays.pids) {
        SCOPED_TRACE(pid);
        EXPECT_TRUE(eventually([&] { return !ProcessLiveness::isRunning(pid, "sleep"); }))
            << "a helper survived the sweep";
    }
}

// ---------------------------------------------------------------------------------------------
// Cancellation

TEST(ProcessRunner, StopEscalatesAndThrowsCancellation) {
    TempDir dir;
    Strays strays;
    std::stop_source source;
    const std::string script = "echo $$ > '" + (dir / "pid").string() + "'; exec sleep 30";
    std::future<void> run = std::async(std::launch::async, [&] {
        ProcessRunner::run(kSh, {"-c", script}, Deadline{60}, 1.0, source.get_token());
    });
    ASSERT_TRUE(eventually([&] { return pidInFile(dir / "pid").has_value(); }));
    auto pid = *pidInFile(dir / "pid");
    strays.pids.push_back(pid);
    ASSERT_TRUE(eventually([&] { return ProcessLiveness::isRunning(pid, "sleep"); }));
    auto start = Clock::now();
    source.request_stop();
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    EXPECT_LT(secondsSince(start), 1.0) << "SIGTERM ends sleep at once";
    EXPECT_THROW(run.get(), CancellationError);
    EXPECT_FALSE(ProcessLiveness::isRunning(pid, "sleep"));
}

TEST(ProcessRunner, StoppedRunThrowsEvenWhenTheChildEndsOnItsOwn) {
    std::stop_source source;
    // The child shrugs off SIGTERM and ends normally, well within the grace.
    std::future<void> run = std::async(std::launch::async, [&] {
        ProcessRunner::run(kSh, {"-c", "trap '' TERM; sleep 0.6; exit 0"}, Deadline{60}, 5.0,
                           source.get_token());
    });
    std::this_thread::sleep_for(200ms);
    source.request_stop();
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(run.get(), CancellationError);
}

TEST(ProcessRunner, AlreadyStoppedTokenStillStartsAndThenEscalates) {
    TempDir dir;
    std::stop_source source;
    source.request_stop();
    auto start = Clock::now();
    const std::string script = "touch '" + (dir / "started").string() + "'; exec sleep 30";
    EXPECT_THROW(ProcessRunner::run(kSh, {"-c", script}, source.get_token()), CancellationError);
    EXPECT_LT(secondsSince(start), 4.5);
    // The child was started (the launch happened) and then ended by the escalation; it may have
    // been ended before it got to touch the file, so only its end is checked.
}

// ---------------------------------------------------------------------------------------------
// Result text accessors

TEST(ProcessRunnerResult, TextAccessorsAndLastLine) {
    struct Case {
        std::string err;
        std::string lastLine;
    };
    const Case cases[] = {
        {"first\nsecond\n", "second"},
        {"only\n\n", "only"},
        {"", ""},
        {"\n\n", ""},
        {"bad \xff byte\n", ""},
        {"a\r\nb", "a\r\nb"}, // CR LF is one character: no split
        {"a\nb\r", "b\r"},    // a lone CR stays in its line
        {"x\n\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        Result r{0, "", c.err, false};
        EXPECT_EQ(r.stderrLastLine(), c.lastLine);
    }
    Result mixed{0, "ok \xc3\xa9", "\xc3(", false};
    EXPECT_EQ(mixed.stdoutText(), "ok \xc3\xa9");
    EXPECT_EQ(mixed.stderrText(), "");
    EXPECT_EQ(mixed.stderr, "\xc3(") << "bytes intact";
}

// ---------------------------------------------------------------------------------------------
// Process tree and liveness

TEST(ProcessTree, NoDescendantsForReservedIds) {
    EXPECT_TRUE(ProcessTree::descendants(0).empty());
    EXPECT_TRUE(ProcessTree::descendants(1).empty());
    EXPECT_TRUE(ProcessTree::descendants(-7).empty());
}

TEST(ProcessTree, ListsDeepestGenerationFirstAndLivenessTellsProgramsApart) {
    TempDir dir;
    Strays strays;
    std::stop_source source;
    auto file = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
    // A (this shell) -> B (nested shell) -> C (sleep)
    const std::string script = "echo $$ > " + file("a") + "; sh -c 'echo $$ > " + (dir / "b").string() +
                               "; sleep 30 & echo $! > " + (dir / "c").string() + "; wait' & wait";
    std::future<void> run = std::async(std::launch::async, [&] {
        try {
            ProcessRunner::run(kSh, {"-c", script}, Deadline{60}, 0.5, source.get_token());
        } catch (const CancellationError&) {
        }
    });
    ASSERT_TRUE(eventually([&] { return pidInFile(dir / "c").has_value(); }));
    auto a = *pidInFile(dir / "a");
    auto b = *pidInFile(dir / "b");
    auto c = *pidInFile(dir / "c");
    strays.pids = {a, b, c};

    EXPECT_THAT(ProcessTree::descendants(a), testing::ElementsAre(c, b));
    EXPECT_THAT(ProcessTree::descendants(b), testing::ElementsAre(c));
    EXPECT_TRUE(ProcessTree::descendants(c).empty());
    EXPECT_TRUE(eventually([&] { return ProcessLiveness::isRunning(c, "sleep"); }));
    EXPECT_TRUE(ProcessLiveness::isRunning(a, "dash")); // /bin/sh is a link to dash
    EXPECT_FALSE(ProcessLiveness::isRunning(c, "Sleep")) << "exact, case-sensitive name";
    EXPECT_FALSE(ProcessLiveness::isRunning(c, "sh"));
    EXPECT_FALSE(ProcessLiveness::isRunningOurExecutable(c));

    source.request_stop();
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(eventually([&] { return !ProcessLiveness::isRunning(c, "sleep"); }));
}

TEST(ProcessLiveness, NeverThisProcessOrMissingOnes) {
    const auto self = static_cast<std::int32_t>(::getpid());
    EXPECT_EQ(ProcessLiveness::ownExecutableName(), program_invocation_short_name);
    EXPECT_FALSE(ProcessLiveness::isRunning(self, ProcessLiveness::ownExecutableName()));
    EXPECT_FALSE(ProcessLiveness::isRunningOurExecutable(self));
    EXPECT_FALSE(ProcessLiveness::isRunning(0, "sleep"));
    EXPECT_FALSE(ProcessLiveness::isRunning(-1, "sleep"));
    EXPECT_FALSE(ProcessLiveness::isRunning(std::numeric_limits<std::int32_t>::max(), "sleep"));
}

} // namespace
