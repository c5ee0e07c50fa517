#include "core/platform/ProcessRunner.h"

#include "core/concurrency/CancellationError.h"
#include "core/common/Log.h"
#include "core/platform/ProcessTree.h"
#include "core/common/Text.h"
#include "core/platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace quillon::core {
namespace {

using Clock = std::chrono::steady_clock;

// Raw system calls: glibc's own wrappers are not declared for C++ in every release.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u));
}
int pidfdSendSignal(int pidfd, int sig) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0u));
}

constexpr std::size_t kReadChunk = 1 << 20;
// After the run stops waiting, at most this much more is taken from each pipe without waiting, so a
// descendant that keeps writing cannot hold the caller.
constexpr std::size_t kFinalDrainLimit = 4 << 20;

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Seconds as a duration, clamped to a century so that time points never overflow.
Clock::duration seconds(double s) {
    constexpr double kMax = 100.0 * 365 * 24 * 3600;
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::clamp(s, 0.0, kMax)));
}

bool counts(double s) {
    return std::isfinite(s) && s > 0;
}

// Runs jobs at given times on one long-lived thread: the kill sweeps that outlive a run and the
// reaping of children that did not end in time. It is never destroyed, so jobs may be queued from
// anywhere, even while the process exits.
class DeadlineQueue {
public:
    static DeadlineQueue& shared() {
        static DeadlineQueue* queue = new DeadlineQueue;
        return *queue;
    }

    void schedule(Clock::time_point at, std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace(at, std::move(job));
        }
        cv_.notify_one();
    }

private:
    DeadlineQueue() {
        std::thread([this] { loop(); }).detach();
    }

    [[noreturn]] void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (jobs_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = jobs_.begin();
            if (first->first > Clock::now()) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            auto job = std::move(first->second);
            jobs_.erase(first);
            lock.unlock();
            try {
                job();
            } catch (const std::exception& e) {
                log::warning("[process] deadline job failed: {}", e.what());
            }
            job = nullptr; // its captures are released outside the lock too
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<Clock::time_point, std::function<void()>> jobs_;
};

// Reaps an ended child later, backing off while it still runs (a child stuck in the kernel).
void reapLater(pid_t pid, Clock::duration wait) {
    DeadlineQueue::shared().schedule(Clock::now() + wait, [pid, wait] {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) reapLater(pid, std::min<Clock::duration>(wait * 2, std::chrono::seconds(30)));
    });
}

// The launched child. It is reaped only when this object goes, so until then its id (which is also
// its process group's id) cannot be reused and signalling the group never reaches a stranger.
class Child {
public:
    Child(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    ~Child() {
        std::lock_guard lock(mutex_);
        if (gone_) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) reapLater(pid_, std::chrono::seconds(1));
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool gone() {
        std::lock_guard lock(mutex_);
        return gone_;
    }
    int pidfd() const { return pidfd_.get(); }

    // The termination status once the child has ended (exit code, or the signal that ended it),
    // observed without reaping.
    std::optional<std::int32_t> endedStatus() {
        std::lock_guard lock(mutex_);
        if (gone_) return goneStatus_;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) return std::nullopt;
            // Reaped behind our back (SIGCHLD ignored, or a stray waitpid(-1)): the status is lost
            // and the id may already be reused, so nothing is signalled from now on.
            log::warning("[process] child {} was reaped elsewhere; its status is unknown", pid_);
            gone_ = true;
            goneStatus_ = -1;
            return goneStatus_;
        }
        if (info.si_pid == 0) return std::nullopt;
        return info.si_status;
    }

    void signal(int sig) {
        std::lock_guard lock(mutex_);
        if (gone_) return;
        if (pidfd_)
            pidfdSendSignal(pidfd_.get(), sig);
        else
            ::kill(pid_, sig);
    }

    // The child's whole process group: helpers that left its tree but not its group.
    void signalGroup(int sig) {
        std::lock_guard lock(mutex_);
        if (!gone_) ::killpg(pid_, sig);
    }

private:
    std::mutex mutex_;
    pid_t pid_;
    UniqueFd pidfd_;
    bool gone_ = false;
    std::int32_t goneStatus_ = -1;
};

// A process found by the descendant walk, held by a pidfd so that a later signal reaches that
// process and not a newcomer given its id.
struct Target {
    pid_t pid;
    std::shared_ptr<UniqueFd> pidfd;
};

std::vector<Target> takeDescendants(pid_t root) {
    std::vector<Target> targets;
    for (auto pid : ProcessTree::descendants(root)) {
        UniqueFd fd(pidfdOpen(pid));
        if (fd) targets.push_back({pid, std::make_shared<UniqueFd>(std::move(fd))});
    }
    return targets;
}

void signalTargets(const std::vector<Target>& targets, int sig) {
    for (const auto& t : targets)
        pidfdSendSignal(t.pidfd->get(), sig);
}

// A descriptor number at least 3, so that dup2 onto 0, 1 and 2 in the child cannot clobber it.
UniqueFd aboveStandard(int fd) {
    if (fd < 0 || fd > 2) return UniqueFd(fd);
    UniqueFd original(fd);
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) throwErrno(errno, "fcntl");
    return UniqueFd(moved);
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno, "pipe2");
    Pipe p{UniqueFd(fds[0]), UniqueFd(fds[1])};
    p.read = aboveStandard(p.read.release());
    p.write = aboveStandard(p.write.release());
    ::fcntl(p.read.get(), F_SETPIPE_SZ, 1 << 20); // fewer wake-ups for bulk output; best effort
    ::fcntl(p.read.get(), F_SETFL, ::fcntl(p.read.get(), F_GETFL) | O_NONBLOCK);
    return p;
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

void check(int result, const char* what) {
    if (result != 0) throwErrno(result, what);
}

// Starts the child in a process group of its own with standard input from /dev/null, its output
// on the two pipes, every other descriptor closed, default signal handling and nothing blocked.
pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments, int devNull,
            int out, int err) {
    std::vector<std::string> argvStrings;
    argvStrings.reserve(arguments.size() + 1);
    argvStrings.push_back(executable.string());
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    for (const auto& a : argvStrings)
        if (a.find('\0') != std::string::npos)
            throwErrno(EINVAL, "cannot start " + executable.string() + ": an argument holds a zero byte");
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    check(::posix_spawn_file_actions_adddup2(actions.get(), devNull, STDIN_FILENO),
          "posix_spawn_file_actions");
    check(::posix_spawn_file_actions_adddup2(actions.get(), out, STDOUT_FILENO), "posix_spawn_file_actions");
    check(::posix_spawn_file_actions_adddup2(actions.get(), err, STDERR_FILENO), "posix_spawn_file_actions");
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3), "posix_spawn_file_actions");

    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    check(::posix_spawnattr_setflags(attributes.get(),
                                     POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
          "posix_spawnattr");
    check(::posix_spawnattr_setpgroup(attributes.get(), 0), "posix_spawnattr");
    check(::posix_spawnattr_setsigmask(attributes.get(), &none), "posix_spawnattr");
    check(::posix_spawnattr_setsigdefault(attributes.get(), &all), "posix_spawnattr");

    pid_t pid = 0;
    int result = ::posix_spawn(&pid, argvStrings.front().c_str(), actions.get(), attributes.get(),
                               argv.data(), environ);
    if (result != 0) throwErrno(result, "cannot start " + executable.string());
    return pid;
}

// One output stream of the child.
struct Stream {
    UniqueFd fd;
    std::string data;

    // Reads what is there now, at most `limit` bytes. Returns the number read; closes the stream at
    // end of file or on a read error.
    std::size_t drain(std::vector<char>& buffer, std::size_t limit) {
        std::size_t total = 0;
        while (fd && total < limit) {
            ssize_t n = ::read(fd.get(), buffer.data(), std::min(buffer.size(), limit - total));
            if (n > 0) {
                data.append(buffer.data(), static_cast<std::size_t>(n));
                total += static_cast<std::size_t>(n);
            } else if (n == 0) {
                fd.reset();
            } else if (errno == EINTR) {
                continue;
            } else {
                if (errno != EAGAIN) fd.reset();
                break;
            }
        }
        return total;
    }
};

int pollTimeoutMs(Clock::time_point now, std::optional<Clock::time_point> next) {
    if (!next) return -1;
    if (*next <= now) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

struct Bound {
    std::optional<double> deadline;
    std::optional<double> idle;
};

ProcessRunner::Result runBounded(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments, Bound bound,
                                 double killGraceSeconds, std::stop_token stop) {
    const auto grace = seconds(std::isfinite(killGraceSeconds) && killGraceSeconds >= 0
                                   ? killGraceSeconds
                                   : ProcessRunner::defaultKillGraceSeconds);
    auto lastActivity = Clock::now();

    Stream out;
    Stream err;
    std::shared_ptr<Child> child;
    {
        Pipe outPipe = makePipe();
        Pipe errPipe = makePipe();
        UniqueFd devNull = aboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!devNull) throwErrno(errno, "open /dev/null");
        pid_t pid = spawn(executable, arguments, devNull.get(), outPipe.write.get(), errPipe.write.get());
        // Without a pidfd (very old kernels) the end is noticed by polling instead.
        child = std::make_shared<Child>(pid, UniqueFd(pidfdOpen(pid)));
        out.fd = std::move(outPipe.read);
        err.fd = std::move(errPipe.read);
    } // the write ends close here: only the child and its descendants hold them

    const auto launched = Clock::now();
    std::optional<Clock::time_point> deadlineAt;
    if (bound.deadline) deadlineAt = launched + seconds(*bound.deadline);
    std::optional<Clock::duration> idleLimit;
    if (bound.idle) idleLimit = seconds(*bound.idle);

    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::stop_callback onStop(stop, [fd = wake.get()] {
        if (fd >= 0) ::eventfd_write(fd, 1);
    });

    std::vector<char> buffer(kReadChunk);
    std::optional<Clock::time_point> escalatedAt;
    std::optional<Clock::time_point> endedAt;
    std::int32_t status = 0;

    // SIGTERM now to the child, its group and its descendants; SIGKILL to all of them after the grace,
    // from the deadline queue, so the sweep happens even when the run has returned by then.
    auto escalate = [&](Clock::time_point now) {
        escalatedAt = now;
        auto taken = takeDescendants(child->pid());
        child->signal(SIGTERM);
        child->signalGroup(SIGTERM);
        signalTargets(taken, SIGTERM);
        DeadlineQueue::shared().schedule(now + grace, [child, taken] {
            child->signal(SIGKILL);
            child->signalGroup(SIGKILL);
            signalTargets(taken, SIGKILL);
            if (!child->gone()) signalTargets(takeDescendants(child->pid()), SIGKILL);
        });
    };

    try {
        while (true) {
            auto now = Clock::now();
            if (!endedAt && !escalatedAt) {
                bool trip = stop.stop_requested() || (deadlineAt && now >= *deadlineAt) ||
                            (idleLimit && now - lastActivity >= *idleLimit);
                if (trip) escalate(now);
            }
            if (endedAt) {
                if (stop.stop_requested()) throw CancellationError::cancelled();
                // An escalated run does not wait for end of file; a normal one waits at most the grace.
                if (escalatedAt || (!out.fd && !err.fd) || now >= *endedAt + grace) break;
            } else if (escalatedAt && now >= *escalatedAt + 2 * grace) {
                status = 9; // gave up: the end was never seen
                log::warning("[process] gave up waiting for {} (pid {})", executable.string(), child->pid());
                break;
            }

            std::optional<Clock::time_point> next;
            auto earliest = [&](Clock::time_point t) {
                if (!next || t < *next) next = t;
            };
            if (endedAt) {
                earliest(*endedAt + grace);
            } else if (escalatedAt) {
                earliest(*escalatedAt + 2 * grace);
            } else {
                if (deadlineAt) earliest(*deadlineAt);
                if (idleLimit) earliest(lastActivity + *idleLimit);
            }
            if (!endedAt && child->pidfd() < 0) earliest(now + std::chrono::milliseconds(50));
            if (!wake) earliest(now + std::chrono::milliseconds(50)); // stop is then noticed by polling

            pollfd fds[4];
            nfds_t count = 0;
            auto add = [&](int fd) -> pollfd* {
                if (fd < 0) return nullptr;
                fds[count] = pollfd{fd, POLLIN, 0};
                return &fds[count++];
            };
            pollfd* outPoll = add(out.fd.get());
            pollfd* errPoll = add(err.fd.get());
            pollfd* endPoll = endedAt ? nullptr : add(child->pidfd());
            pollfd* wakePoll = add(wake.get());
            int ready = ::poll(fds, count, pollTimeoutMs(now, next));
            if (ready < 0 && errno != EINTR) throwErrno(errno, "poll");
            if (ready <= 0 && child->pidfd() >= 0) continue;
            if (wakePoll && wakePoll->revents) {
                eventfd_t ignored;
                ::eventfd_read(wake.get(), &ignored);
            }

            std::size_t got = 0;
            if (outPoll && outPoll->revents) got += out.drain(buffer, kReadChunk * 4);
            if (errPoll && errPoll->revents) got += err.drain(buffer, kReadChunk * 4);
            if (got > 0) lastActivity = Clock::now();
            if (!endedAt && (!endPoll || endPoll->revents)) {
                if (auto s = child->endedStatus()) {
                    status = *s;
                    endedAt = Clock::now();
                }
            }
        }
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // The run cannot go on watching the child: do not leave it running unwatched.
        if (!endedAt) {
            child->signal(SIGKILL);
            child->signalGroup(SIGKILL);
        }
        throw;
    }

    // Take what is already in the pipes without waiting for end of file.
    out.drain(buffer, kFinalDrainLimit);
    err.drain(buffer, kFinalDrainLimit);
    if (stop.stop_requested()) throw CancellationError::cancelled();
    return ProcessRunner::Result{status, std::move(out.data), std::move(err.data), escalatedAt.has_value()};
}

std::string validText(const std::string& bytes) {
    return text::isValidUtf8(bytes) ? bytes : std::string();
}

} // namespace

std::string ProcessRunner::Result::stdoutText() const {
    return validText(stdout);
}

std::string ProcessRunner::Result::stderrText() const {
    return validText(stderr);
}

std::string ProcessRunner::Result::stderrLastLine() const {
    const std::string textValue = stderrText();
    std::string last;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= textValue.size(); ++i) {
        // A line feed right after a carriage return is one character with it and does not separate.
        bool separator =
            i == textValue.size() || (textValue[i] == '\n' && (i == 0 || textValue[i - 1] != '\r'));
        if (!separator) continue;
        if (i > start) last = textValue.substr(start, i - start);
        start = i + 1;
    }
    return last;
}

ProcessRunner::Result ProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments, std::stop_token stop) {
    return runBounded(executable, arguments, Bound{}, defaultKillGraceSeconds, std::move(stop));
}

ProcessRunner::Result ProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments, DeadlineSeconds deadline,
                                         double killGraceSeconds, std::stop_token stop) {
    return run(executable, arguments, deadline, IdleTimeoutSeconds{0}, killGraceSeconds, std::move(stop));
}

ProcessRunner::Result ProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments,
                                         IdleTimeoutSeconds idleTimeout, double killGraceSeconds,
                                         std::stop_token stop) {
    return run(executable, arguments, DeadlineSeconds{0}, idleTimeout, killGraceSeconds, std::move(stop));
}

ProcessRunner::Result ProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments, DeadlineSeconds deadline,
                                         IdleTimeoutSeconds idleTimeout, double killGraceSeconds,
                                         std::stop_token stop) {
    Bound bound;
    if (counts(deadline.value)) bound.deadline = deadline.value;
    if (counts(idleTimeout.value)) bound.idle = idleTimeout.value;
    if (!bound.deadline && !bound.idle) killGraceSeconds = defaultKillGraceSeconds;
    return runBounded(executable, arguments, bound, killGraceSeconds, std::move(stop));
}

} // namespace quillon::core
