// The real executable, started offscreen as a person would start it, on a folder of real media.
#include "LibraryViewModelFixture.h"
#include "core/platform/FileIO.h"
#include "core/platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

extern char** environ;

namespace quillon::app::test {
namespace {

// One run of the application with its stderr read as it comes.
class AppProcess {
public:
    explicit AppProcess(const std::map<std::string, std::string>& environment) {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto name = entry.substr(0, entry.find('='));
            if (!environment.count(name) && name != "QUILLON_TESTING" && name != "QUILLON_ROOT") entries.push_back(entry);
        }
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        char* argv[] = {const_cast<char*>(QUILLON_EXECUTABLE), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, QUILLON_EXECUTABLE, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~AppProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    // Reads the log until it holds `text`; false after `seconds`.
    bool waitFor(const std::string& text, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (log_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(100)) return false;
        }
        return true;
    }
    // Sends `sig` and waits for the process; its exit status, or -1 when killed by a signal.
    int stop(int sig, double seconds = 30) {
        ::kill(pid_, sig);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no exit within " << seconds << " s; log:\n" << log_;
                return -2;
            }
            readSome(20);
        }
        while (readSome(0)) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& log() const { return log_; }

private:
    bool readSome(int timeoutMs) {
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) < 0) return false;
        if (!(fd.revents & (POLLIN | POLLHUP))) return true;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        log_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string log_;
};

class ShellProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder under the temporary folder lies on the boot volume, whose index every launch shares:
        // one process test at a time, across test processes.
        lock_ = ::open("/tmp/quillon-shell-process-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0);
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        fs::create_directories(card);
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A001.mov");
        ffmpeg("-f lavfi -i testsrc2=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A002.mov");
    }
    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "offscreen"},
                                               {"QUILLON_DIAGNOSTICS_DIR", (dir / "diag").string()},
                                               {"QUILLON_DIR_OPEN_PERF", "1"},
                                               {"QUILLON_ROOT", card.string()}};
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env[variable] = (dir / variable).string();
        return env;
    }
    std::string breadcrumbs() const { return core::readFileIfExists(dir / "diag" / "breadcrumbs.jsonl").value_or(""); }

    void TearDown() override {
        if (lock_ >= 0) ::close(lock_);
    }

    quillon::test::TempDir dir;
    fs::path card = dir / "Card";
    int lock_ = -1;
};

TEST_F(ShellProcess, OpensTheLaunchFolderPaintsAndQuitsOnSIGTERMThroughTheFlush) {
    AppProcess app(environment());
    ASSERT_TRUE(app.waitFor("[app] main window painted")) << app.log();
    ASSERT_TRUE(app.waitFor("[diropen] ── settled → Card: 2 assets")) << app.log();
    EXPECT_EQ(app.stop(SIGTERM), 0);
    EXPECT_NE(app.log().find("[app] final flush done"), std::string::npos) << app.log();
    const auto journal = breadcrumbs();
    EXPECT_NE(journal.find(" — previous shutdown clean"), std::string::npos) << journal;
    EXPECT_NE(journal.find("app terminate (clean)"), std::string::npos) << journal;
    const auto defaults = core::UserDefaults::openFile(dir / "XDG_CONFIG_HOME" / "Quillon" / "defaults.json");
    EXPECT_EQ(defaults->boolean("Quillon.launchSentinel"), false);
}

TEST_F(ShellProcess, AKilledRunPutsTheNextLaunchInSafeModeWhichOpensNoFolder) {
    {
        AppProcess first(environment());
        ASSERT_TRUE(first.waitFor("[diropen] ── settled")) << first.log();
        EXPECT_EQ(first.stop(SIGKILL), -1);
    }
    AppProcess second(environment());
    ASSERT_TRUE(second.waitFor("[app] main window painted")) << second.log();
    EXPECT_FALSE(second.waitFor("[diropen] ── open", 1.5)) << "safe mode opened the launch folder";
    EXPECT_EQ(second.stop(SIGTERM), 0);
    const auto journal = breadcrumbs();
    EXPECT_NE(journal.find(" — CRASH DETECTED: "), std::string::npos) << journal;

    // That run ended cleanly: the next one is normal again and opens the folder.
    AppProcess third(environment());
    EXPECT_TRUE(third.waitFor("[diropen] ── settled → Card: 2 assets")) << third.log();
    EXPECT_EQ(third.stop(SIGTERM), 0);
}

} // namespace
} // namespace quillon::app::test
