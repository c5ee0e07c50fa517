#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace quillon::test {

// The user "nobody".
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Runs `check` in a child process with the rights of the user "nobody", so file modes are enforced even when
// the tests run as root; an unprivileged parent keeps its own rights in the child. `check` returns what went
// wrong ("" when everything held): GoogleTest assertions made in the child are lost. Returns that text, or what
// stopped the child.
inline std::string asNobody(const std::function<std::string()>& check) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGid) != 0 || ::setuid(kNobodyUid) != 0)) {
            report = "cannot become nobody";
        } else {
            try {
                report = check();
            } catch (const std::exception& e) {
                report = std::string("unexpected exception: ") + e.what();
            } catch (...) {
                report = "unexpected exception";
            }
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) report.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child stopped with status " + std::to_string(status) + ")";
    return report;
}

// Hands `path` and everything under it to the user asNobody() runs as (a no-op unless this process is root).
inline void handToNobody(const std::filesystem::path& path) {
    if (::geteuid() != 0) return;
    auto give = [](const std::filesystem::path& p) {
        if (::lchown(p.c_str(), kNobodyUid, kNobodyGid) != 0)
            throw std::filesystem::filesystem_error("lchown", p, std::error_code(errno, std::generic_category()));
    };
    give(path);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            give(entry.path());
}

} // namespace quillon::test
