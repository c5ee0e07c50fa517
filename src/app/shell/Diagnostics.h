#pragma once

#include "app/shell/JournalPump.h"
#include "core/diagnostics/SessionSentinel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {
class UserDefaults;
struct PlaybackDecision;
} // namespace quillon::core

namespace quillon::app {

// The application's diagnostics folder: the session marker, the breadcrumb and playback-decision
// journals, and the report a user saves. File work here is best effort and never throws.
class Diagnostics {
public:
    struct Setup {
        std::filesystem::path directory;    // the diagnostics folder
        std::filesystem::path crashReports; // where the fatal-signal handler leaves "Quillon-….crash" files
        core::UserDefaults* defaults = nullptr; // the settings the report lists; the standard ones when none
        std::string version;                // the version the marker and the report carry
    };

    explicit Diagnostics(Setup setup);

    // The process's diagnostics, over directoryURL(); created on first use.
    static Diagnostics& shared();

    // Decided once per process: "QUILLON_DIAGNOSTICS_DIR" when set and not empty, else
    // "quillon-test-diagnostics" in the temporary folder under a test runner, else
    // $XDG_DATA_HOME/Quillon/diagnostics.
    static std::filesystem::path directoryURL();
    static std::filesystem::path directoryFor(const char* overrideDirectory, bool underTest);
    // Decided once per process from the environment and the first command-line argument.
    static bool isRunningUnderTest();
    static bool isTestRunner(const std::function<bool(const char*)>& hasVariable,
                             std::optional<std::string_view> firstArgument);

    const std::filesystem::path& directory() const { return setup_.directory; }
    std::filesystem::path breadcrumbsURL() const { return setup_.directory / "breadcrumbs.jsonl"; }
    std::filesystem::path decisionsURL() const { return setup_.directory / "playback-decisions.jsonl"; }

    // Breadcrumbs: 500 lines kept, trimmed past 600. Decisions: 400 kept, trimmed past 480.
    JournalPump& breadcrumbPump() { return breadcrumbPump_; }
    JournalPump& decisionPump() { return decisionPump_; }

    // The verdict on the marker left on disk; unless another instance runs, this session's marker
    // replaces it. Once per launch, from the library model's construction.
    core::SessionSentinel::LaunchVerdict markSessionRunning();
    // Removes this session's marker (not a live peer's) and writes "app terminate (clean)" straight
    // to the breadcrumb journal. From the termination handler and self-tests that end the process.
    void markCleanShutdown();

    // The one way code journals a breadcrumb: stamped now, written in push order.
    void breadcrumb(std::string_view event);
    void recordDecision(const core::PlaybackDecision& decision);

    // Writes the report folder (journals, settings snapshot, recent crash reports) at `folder`, replacing
    // whatever was there; nothing when the folder cannot be created.
    std::optional<std::filesystem::path> saveReport(const std::filesystem::path& folder);

private:
    std::filesystem::path sentinelURL() const { return setup_.directory / "session.running"; }
    int copyRecentCrashReports(const std::filesystem::path& folder) const;
    std::string snapshotText() const;

    Setup setup_;
    JournalPump breadcrumbPump_;
    JournalPump decisionPump_;
};

} // namespace quillon::app
