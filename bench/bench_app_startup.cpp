// Starting the application on a folder against starting it with none:
//   startup_folder_vs_empty   from spawning the executable to its main window painted and the folder's
//                             clips painted from a warm index (10,000 clips opened through "QUILLON_ROOT"),
//                             against spawning it with no folder to its main window painted.
// The offscreen platform; the marks are the application's own log lines ("[app] main window painted" and
// the folder-open probe's "FIRST PAINT" mark, the probe switched on in both runs).
// Best wall time of the repetitions. Usage: bench_app_startup [clips, default 10000] [repetitions, default 5]
#include "BenchSupport.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

extern char** environ;

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// Seconds from the spawn until every `marks` text appeared in the application's log (negative when it
// did not within two minutes), then quits it by SIGTERM and waits for it.
double startOnce(const std::vector<std::string>& marks) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(QUILLON_EXECUTABLE), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, QUILLON_EXECUTABLE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    std::string log;
    std::vector<bool> seen(marks.size(), false);
    double seconds = -1;
    const auto deadline = start + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<std::size_t>(n));
        bool all = true;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            seen[i] = seen[i] || log.find(marks[i]) != std::string::npos;
            all = all && seen[i];
        }
        if (all) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    ::kill(pid, SIGTERM);
    // Keep draining the log so the application never blocks on a full pipe while it quits.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        char buffer[4096];
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 50) > 0 && ::read(pipeFds[0], buffer, sizeof buffer) <= 0) ::usleep(10'000);
    }
    ::close(pipeFds[0]);
    if (seconds < 0) fmt::print(stderr, "marks not seen; the log:\n{}\n", log);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int clips = bench::countArgument(argc, argv, 1, 10000);
    const int repetitions = bench::countArgument(argc, argv, 2, 5);
    bench::ScratchFolder scratch("quillon-bench-startup");
    if (scratch.empty()) return 1;
    const auto folder = scratch.path() / "Card";
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::setenv(variable, (scratch.path() / variable).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUILLON_DIR_OPEN_PERF", "1", 1);
    bench::makeMediaFiles(folder, clips);

    const std::string painted = "[app] main window painted";
    ::setenv("QUILLON_ROOT", folder.c_str(), 1);
    if (startOnce({painted, "[diropen] ── settled"}) < 0) return 1; // writes the index
    double bestFolder = std::numeric_limits<double>::infinity(), bestEmpty = bestFolder;
    for (int r = 0; r < repetitions; ++r) {
        ::setenv("QUILLON_ROOT", folder.c_str(), 1);
        const double withFolder = startOnce({painted, "FIRST PAINT (warm snapshot)"});
        ::unsetenv("QUILLON_ROOT");
        const double empty = startOnce({painted});
        if (withFolder < 0 || empty < 0) return 1;
        bestFolder = std::min(bestFolder, withFolder);
        bestEmpty = std::min(bestEmpty, empty);
        fmt::print("{} clips: start on the folder {:.3f} s, empty start {:.3f} s\n", clips, withFolder, empty);
    }
    bench::printRatio("startup_folder_vs_empty", bestFolder, bestEmpty);
    return 0;
}
