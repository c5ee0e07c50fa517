#pragma once

#include "PumpUntil.h"

#include "app/shell/Diagnostics.h"
#include "core/common/QuillonVersion.h"
#include "core/time/IsoDate.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

extern char** environ;

namespace quillon::app::test {

// A child process that lives until the object goes: a copy of this test program, or another program.
class ChildProcess {
public:
    // A fork of this executable that waits to be killed.
    static ChildProcess ofThisExecutable() {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) ::pause();
        }
        return ChildProcess(pid);
    }
    // "sleep 60": alive, but another executable.
    static ChildProcess ofAnotherExecutable() {
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
        ::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ);
        return ChildProcess(pid);
    }
    // The id of a process that has ended.
    static std::int32_t endedPid() {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        return pid;
    }
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ~ChildProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::int32_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
};

// A marker as another session of the given pid would have left it.
inline core::SessionSentinel::Info markerOf(std::int32_t pid) {
    return {"0.8.0 (12)", *core::parseIsoDateTime("2026-02-01T08:00:00Z"), pid};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace quillon::app::test
