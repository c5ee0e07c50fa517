#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::core {

// Runs a command-line tool as a child process and captures its output.
//
// The executable is started directly with the given arguments (no shell, no PATH search) in a
// process group of its own, with standard input from /dev/null and no other inherited descriptor.
// Standard output and standard error are kept whole in memory. A run can be bounded by a wall-clock
// deadline, by an output-idle time-out (no byte on either stream for that long) and by its stop token;
// when a bound trips the run escalates: SIGTERM to the child, its process group and its descendants
// at once, SIGKILL to all of them after the kill grace, and the run gives up at twice the grace with
// status 9 if even then the child has not been seen to end.
//
// Every run blocks the calling thread until it ends: call it from a worker, never the main thread.
class ProcessRunner {
public:
    struct Result {
        // Exit code, or the number of the signal that ended the child; 9 when the run gave up waiting.
        std::int32_t status = 0;
        std::string stdout; // bytes, in arrival order
        std::string stderr;
        // True when the run was escalated (deadline, idle time-out or stop) before the end was seen.
        bool timedOut = false;

        // The streams as UTF-8 text; empty when the bytes are not valid UTF-8.
        std::string stdoutText() const;
        std::string stderrText() const;
        // The last non-empty line of stderrText(), lines split at line feeds only.
        std::string stderrLastLine() const;

        bool operator==(const Result&) const = default;
    };

    // Strong types keep the deadline and idle overloads apart.
    struct DeadlineSeconds {
        double value;
    };
    struct IdleTimeoutSeconds {
        double value;
    };

    static constexpr double defaultKillGraceSeconds = 2.0;

    // Unbounded: only `stop` can escalate, with the default grace.
    //
    // Every overload throws std::system_error (with the errno) when the executable cannot be started,
    // and CancellationError when `stop` was triggered, even if the child then ended on its own (a
    // stop already triggered at the call still starts the child, which is escalated at once). A child
    // that starts and fails is no error: its status is in the Result.
    //
    // After a child ends on its own, the run waits at most the kill grace for end of file on its
    // pipes (a descendant may keep them open), then returns what was read. An escalated run does not
    // wait for end of file.
    static Result run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      std::stop_token stop = {});
    // Bounded by a deadline when it is finite and positive, else unbounded with the default grace.
    static Result run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      DeadlineSeconds deadline, double killGraceSeconds = defaultKillGraceSeconds,
                      std::stop_token stop = {});
    // Bounded by an output-idle time-out when it is finite and positive, else unbounded with the
    // default grace.
    static Result run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      IdleTimeoutSeconds idleTimeout, double killGraceSeconds = defaultKillGraceSeconds,
                      std::stop_token stop = {});
    // Each bound counts when finite and positive; with neither, unbounded with the default grace.
    static Result run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      DeadlineSeconds deadline, IdleTimeoutSeconds idleTimeout,
                      double killGraceSeconds = defaultKillGraceSeconds, std::stop_token stop = {});
};

} // namespace quillon::core
