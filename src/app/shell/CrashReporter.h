#pragma once

#include <filesystem>

namespace quillon::app {

// Writes a crash report when the process dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT:
// "Quillon-<yyyy-MM-dd-HHmmss UTC>-<pid>.crash" with the signal and the symbolized backtrace of the failing
// thread, then dies of the same signal. The handler allocates nothing; the folder is made at install.
class CrashReporter {
public:
    // $XDG_STATE_HOME/Quillon/Logs/DiagnosticReports.
    static std::filesystem::path defaultFolder();
    // Installs the handlers (on an alternate stack of the calling thread, so a stack overflow is reported
    // too). Once per process; false when already installed or the folder could not be made.
    static bool install(const std::filesystem::path& folder = defaultFolder());
};

} // namespace quillon::app
