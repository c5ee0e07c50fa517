#pragma once

#include "core/media/MediaAsset.h"
#include "index/db/Database.h"
#include "index/db/IndexReadHealth.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace quillon::index::testing {

// Runs `body` with the open connection (nullptr when closed) under the index's lock, for tests that
// check or plant rows directly.
template <class F> decltype(auto) withConnection(Database& database, F&& body) {
    Database::Access access(database);
    return body(access.isOpen() ? access.connection("test") : nullptr);
}

using quillon::test::TempDir;

// The sites of the degraded reads recorded since the last reset, oldest first.
inline std::vector<std::string> recordedSites() {
    std::vector<std::string> out;
    for (const auto& failure : IndexReadHealth::shared().recentFailures())
        out.push_back(failure.site);
    return out;
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline core::MediaAsset clip(const std::string& path, std::int64_t size = 100,
                             core::MediaKind kind = core::MediaKind::video) {
    using namespace std::chrono;
    const auto modified = system_clock::time_point(seconds(1'700'000'000) + milliseconds(size % 1000));
    return core::MediaAsset(core::AssetID(path), path, kind, size, std::nullopt, modified);
}

// A child process with a pipe to its standard input and one from its standard output.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& extraEnv = {}) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            envStrings.emplace_back(*e);
        for (const auto& e : extraEnv)
            envStrings.push_back(e);
        std::vector<char*> env;
        for (auto& e : envStrings)
            env.push_back(e.data());
        env.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) throw std::runtime_error("posix_spawn failed");
    }
    ~ChildProcess() {
        closeInput();
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(toChild_, text.data(), text.size()) < 0) ADD_FAILURE() << "write to child failed";
    }
    void closeInput() {
        if (toChild_ >= 0) ::close(std::exchange(toChild_, -1));
    }
    // The next line of output, or none after `timeout` or at end of output.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[512];
            const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Waits for the line that starts with `prefix`, skipping others.
    std::optional<std::string> expectLine(const std::string& prefix,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            auto line = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!line) return std::nullopt;
            if (line->rfind(prefix, 0) == 0) return line;
        }
        return std::nullopt;
    }
    void kill(int signal = SIGKILL) {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // Exit status word, or -1.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
};

inline std::string helperPath() {
    return QUILLON_INDEX_TEST_HELPER;
}

} // namespace quillon::index::testing
