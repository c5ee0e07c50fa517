#pragma once

#include <cstdint>
#include <string>

namespace quillon::core {

// Whether a recorded process id still belongs to a running copy of a program.
struct ProcessLiveness {
    // The file name of this process's executable.
    static std::string ownExecutableName();
    // True when `pid` (not this process) is alive and its executable's file name is exactly
    // `executableName`. A process that may not be signalled for lack of permission still counts.
    static bool isRunning(std::int32_t pid, const std::string& executableName);
    static bool isRunningOurExecutable(std::int32_t pid);
};

} // namespace quillon::core
