#include "app/shell/Diagnostics.h"

#include "core/common/Json.h"
#include "core/common/QuillonVersion.h"
#include "core/common/Text.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/DiagnosticsKnobSnapshot.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/media/PlaybackDecision.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "core/platform/ProcessLiveness.h"
#include "core/platform/UserDefaults.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillon::app {
namespace fs = std::filesystem;
using core::SessionSentinel;

namespace {

// The cloud run journals' folder inside the diagnostics folder.
constexpr const char* kSurgeRunsDirectoryName = "surge-runs";
constexpr auto kCrashReportWindow = std::chrono::seconds(604800);

std::chrono::system_clock::time_point nowWholeSeconds() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

void writeQuietly(const fs::path& file, std::string_view bytes) {
    try {
        core::atomicWriteFile(file, bytes);
    } catch (const std::exception&) {
    }
}

// PRETTY_NAME of /etc/os-release and the kernel release: "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64".
std::string operatingSystemVersion() {
    std::string name = "Linux";
    std::optional<std::string> release;
    try {
        release = core::readRegularFileIfExists("/etc/os-release");
    } catch (const std::exception&) {
    }
    if (release) {
        std::size_t start = 0;
        while (start < release->size()) {
            auto end = release->find('\n', start);
            if (end == std::string::npos) end = release->size();
            std::string_view line(release->data() + start, end - start);
            if (line.starts_with("PRETTY_NAME=")) {
                line.remove_prefix(12);
                if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front())
                    line = line.substr(1, line.size() - 2);
                if (!line.empty()) name = std::string(line);
            }
            start = end + 1;
        }
    }
    struct utsname uts {};
    if (::uname(&uts) == 0) name += std::string(" ") + uts.release;
    return name;
}

} // namespace

Diagnostics::Diagnostics(Setup setup)
    : setup_(std::move(setup)), breadcrumbPump_(setup_.directory / "breadcrumbs.jsonl", 500),
      decisionPump_(setup_.directory / "playback-decisions.jsonl", 400) {}

Diagnostics& Diagnostics::shared() {
    static Diagnostics diagnostics(
        Setup{directoryURL(), core::AppPaths::logs() / "DiagnosticReports", nullptr, core::QuillonVersion::string()});
    return diagnostics;
}

fs::path Diagnostics::directoryURL() {
    static const fs::path directory = directoryFor(std::getenv("QUILLON_DIAGNOSTICS_DIR"), isRunningUnderTest());
    return directory;
}

fs::path Diagnostics::directoryFor(const char* overrideDirectory, bool underTest) {
    if (overrideDirectory && *overrideDirectory) return fs::path(overrideDirectory);
    if (underTest) {
        std::error_code ec;
        auto temporary = fs::temp_directory_path(ec);
        if (ec) temporary = "/tmp";
        return temporary / "quillon-test-diagnostics";
    }
    return core::AppPaths::applicationSupport() / "diagnostics";
}

bool Diagnostics::isRunningUnderTest() {
    static const bool underTest = isTestRunner(
        [](const char* name) { return std::getenv(name) != nullptr; },
        program_invocation_name ? std::optional<std::string_view>(program_invocation_name) : std::nullopt);
    return underTest;
}

bool Diagnostics::isTestRunner(const std::function<bool(const char*)>& hasVariable,
                               std::optional<std::string_view> firstArgument) {
    if (hasVariable("XCTestConfigurationFilePath") || hasVariable("QUILLON_TESTING")) return true;
    if (!firstArgument) return false;
    auto name = *firstArgument;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name.find("xctest") != std::string_view::npos || name.find("testing-helper") != std::string_view::npos ||
           name.ends_with("PackageTests");
}

SessionSentinel::LaunchVerdict Diagnostics::markSessionRunning() {
    std::optional<std::string> marker;
    try {
        marker = core::readFileIfExists(sentinelURL());
    } catch (const std::exception&) {
        // Unreadable counts as no marker.
    }
    const auto ownName = core::ProcessLiveness::ownExecutableName();
    auto verdict = SessionSentinel::verdict(marker, [&](const SessionSentinel::Info& info) {
        return core::ProcessLiveness::isRunning(info.pid, ownName);
    });
    if (!std::holds_alternative<SessionSentinel::Concurrent>(verdict)) {
        const SessionSentinel::Info info{setup_.version, nowWholeSeconds(), static_cast<std::int32_t>(::getpid())};
        std::error_code ec;
        fs::create_directories(setup_.directory, ec);
        writeQuietly(sentinelURL(), info.encoded());
    }
    return verdict;
}

void Diagnostics::markCleanShutdown() {
    std::optional<SessionSentinel::Info> info;
    try {
        if (auto marker = core::readFileIfExists(sentinelURL())) info = SessionSentinel::Info::decode(*marker);
    } catch (const std::exception&) {
    }
    if (!info || info->pid == static_cast<std::int32_t>(::getpid())) {
        std::error_code ec;
        fs::remove(sentinelURL(), ec);
    }
    core::RollingJournal::appendRaw(core::BreadcrumbLine::format("app terminate (clean)", nowWholeSeconds()),
                                    breadcrumbsURL());
}

void Diagnostics::breadcrumb(std::string_view event) {
    breadcrumbPump_.push(core::BreadcrumbLine::format(event, std::chrono::system_clock::now()));
}

void Diagnostics::recordDecision(const core::PlaybackDecision& decision) {
    decisionPump_.push(decision.jsonlLine());
}

std::optional<fs::path> Diagnostics::saveReport(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec); // a symbolic link is removed itself, never followed
    ec.clear();
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(fs::symlink_status(folder, ec))) return std::nullopt;

    for (const auto& journal : {breadcrumbsURL(), decisionsURL()}) {
        if (fs::exists(journal, ec)) fs::copy_file(journal, folder / journal.filename(), ec);
    }
    const auto surgeRuns = setup_.directory / kSurgeRunsDirectoryName;
    if (fs::is_directory(surgeRuns, ec))
        fs::copy(surgeRuns, folder / kSurgeRunsDirectoryName,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);

    writeQuietly(folder / "settings-snapshot.txt", snapshotText());

    if (copyRecentCrashReports(folder / "crash-reports") == 0)
        writeQuietly(folder / "crash-reports.txt", "No Quillon/Quill .ips crash reports from the last 7 days were "
                                                   "found (or they were unreadable).\n");
    return folder;
}

std::string Diagnostics::snapshotText() const {
    auto& defaults = setup_.defaults ? *setup_.defaults : core::UserDefaults::standard();
    nlohmann::json all = nlohmann::json::object();
    for (const auto& key : defaults.keys()) {
        if (auto text = defaults.jsonText(key))
            if (auto value = core::json::parse(*text)) all[key] = std::move(*value);
    }
    std::string out = "Quillon diagnostics snapshot\n";
    out += "version: " + setup_.version + "\n";
    out += "macOS: " + operatingSystemVersion() + "\n";
    out += "saved: " + core::formatIsoDate(std::chrono::system_clock::now()) + "\n";
    out += "pid: " + std::to_string(::getpid()) + "\n";
    const auto settings = core::DiagnosticsKnobSnapshot::reportText(all);
    if (!settings.empty()) out += settings + "\n";
    return out;
}

int Diagnostics::copyRecentCrashReports(const fs::path& folder) const {
    std::error_code ec;
    fs::directory_iterator it(setup_.crashReports, ec);
    if (ec) return 0;
    const auto cutoff = std::chrono::system_clock::now() - kCrashReportWindow;
    bool created = false;
    int copied = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const auto& entry = *it;
        const auto name = entry.path().filename().string();
        if (name.starts_with('.')) continue;
        auto extension = entry.path().extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        extension = core::text::lowercased(extension);
        if ((extension != "ips" && extension != "crash") || !name.starts_with("Quill")) continue;
        if (!fs::is_regular_file(entry.symlink_status(ec))) continue;
        const auto modified = entry.last_write_time(ec);
        if (ec) {
            ec.clear();
            continue;
        }
        if (std::chrono::file_clock::to_sys(modified) < cutoff) continue;
        if (!created) {
            fs::create_directories(folder, ec);
            created = true;
        }
        if (fs::copy_file(entry.path(), folder / name, ec) && !ec) ++copied;
        ec.clear();
    }
    return copied;
}

} // namespace quillon::app
