#include "DiagnosticsTestSupport.h"

#include "app/shell/Diagnostics.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/media/PlaybackDecision.h"
#include "core/media/PlaybackDecisionLog.h"
#include "core/platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using core::SessionSentinel;
using test::ChildProcess;
using test::markerOf;
using test::readBytes;
using test::writeBytes;
using Verdict = SessionSentinel::LaunchVerdict;

class DiagnosticsTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir / "diagnostics"; }
    fs::path marker() const { return folder() / "session.running"; }
    fs::path crashReports() const { return dir / "DiagnosticReports"; }
    std::unique_ptr<Diagnostics> make() {
        return std::make_unique<Diagnostics>(Diagnostics::Setup{folder(), crashReports(), defaults.get(), "2.0.0 (7)"});
    }
    quillon::test::TempDir dir;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
};

// After a non-concurrent verdict, the marker is this session's.
void expectOwnMarker(const fs::path& marker) {
    const auto info = SessionSentinel::Info::decode(readBytes(marker));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pid, static_cast<std::int32_t>(::getpid()));
    EXPECT_EQ(info->version, "2.0.0 (7)");
}

TEST_F(DiagnosticsTest, MarkSessionRunningJudgesTheMarkerLeftOnDisk) {
    {
        SCOPED_TRACE("no marker");
        EXPECT_EQ(make()->markSessionRunning(), Verdict(SessionSentinel::Clean{}));
        expectOwnMarker(marker());
    }
    {
        SCOPED_TRACE("a session that ended");
        const auto old = markerOf(ChildProcess::endedPid());
        writeBytes(marker(), old.encoded());
        EXPECT_EQ(make()->markSessionRunning(), Verdict(SessionSentinel::Crashed{old}));
        expectOwnMarker(marker());
    }
    {
        SCOPED_TRACE("the pid now runs another program");
        auto sleeper = ChildProcess::ofAnotherExecutable();
        const auto old = markerOf(sleeper.pid());
        writeBytes(marker(), old.encoded());
        EXPECT_EQ(make()->markSessionRunning(), Verdict(SessionSentinel::Crashed{old}));
        expectOwnMarker(marker());
    }
    {
        SCOPED_TRACE("a live instance of this program");
        auto peer = ChildProcess::ofThisExecutable();
        const auto bytes = markerOf(peer.pid()).encoded();
        writeBytes(marker(), bytes);
        EXPECT_EQ(make()->markSessionRunning(), Verdict(SessionSentinel::Concurrent{markerOf(peer.pid())}));
        EXPECT_EQ(readBytes(marker()), bytes) << "the peer's marker stays";
    }
    for (const std::string bad : {"", "{\"pid\":1", R"({"launchedAt":"2026-02-01T08:00:00.5Z","pid":1,"version":"x"})"}) {
        SCOPED_TRACE("malformed: " + bad);
        writeBytes(marker(), bad);
        EXPECT_EQ(make()->markSessionRunning(), Verdict(SessionSentinel::Crashed{std::nullopt}));
        expectOwnMarker(marker());
    }
}

TEST_F(DiagnosticsTest, CleanShutdownRemovesOnlyItsOwnMarkerAndAlwaysJournalsTheLine) {
    auto diagnostics = make();
    auto peer = ChildProcess::ofThisExecutable();
    const auto peerBytes = markerOf(peer.pid()).encoded();
    writeBytes(marker(), peerBytes);
    diagnostics->markCleanShutdown();
    EXPECT_EQ(readBytes(marker()), peerBytes);

    writeBytes(marker(), "garbage");
    diagnostics->markCleanShutdown();
    EXPECT_FALSE(fs::exists(marker()));

    diagnostics->markSessionRunning();
    ASSERT_TRUE(fs::exists(marker()));
    diagnostics->markCleanShutdown();
    EXPECT_FALSE(fs::exists(marker()));

    diagnostics->markCleanShutdown(); // no marker at all
    const auto lines = core::RollingJournal::readLines(folder() / "breadcrumbs.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        const auto parsed = core::BreadcrumbLine::parse(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->event, "app terminate (clean)");
    }
}

TEST_F(DiagnosticsTest, PumpedLinesReachTheJournalInPushOrder) {
    auto diagnostics = make();
    const auto file = diagnostics->breadcrumbsURL();
    ASSERT_EQ(file, folder() / "breadcrumbs.jsonl");
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        expected.push_back("event " + std::to_string(i));
        diagnostics->breadcrumb(expected.back());
    }
    ASSERT_TRUE(test::pumpUntil([&] { return core::RollingJournal::readLines(file).size() >= expected.size(); }));
    std::vector<std::string> events;
    for (const auto& line : core::RollingJournal::readLines(file)) events.push_back(core::BreadcrumbLine::parse(line)->event);
    EXPECT_EQ(events, expected);

    diagnostics->recordDecision(core::PlaybackDecision("/media/A/a.mov", "H.264", core::PlaybackDecision::Outcome::native,
                                                       "plays", 0, 0.1, std::chrono::system_clock::now()));
    ASSERT_TRUE(test::pumpUntil([&] { return fs::exists(diagnostics->decisionsURL()); }));
    ASSERT_TRUE(test::pumpUntil([&] { return core::PlaybackDecisionLog::load(diagnostics->decisionsURL(), 5).size() == 1; }));
    EXPECT_EQ(core::PlaybackDecisionLog::load(diagnostics->decisionsURL(), 5)[0].path, "/media/A/a.mov");
}

void setModified(const fs::path& file, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

TEST_F(DiagnosticsTest, SavedReportHoldsJournalsSnapshotAndRecentCrashReports) {
    auto diagnostics = make();
    writeBytes(diagnostics->breadcrumbsURL(), "{\"event\":\"a\",\"t\":\"2026-02-01T08:00:00Z\"}\n");
    writeBytes(diagnostics->decisionsURL(), "{}\n");
    writeBytes(folder() / "surge-runs" / "run-1.jsonl", "run\n");
    defaults->setBool("Quillon.autoPlay", true);
    defaults->setString("Quillon.openRouterAPIKey", "sk-live");
    defaults->setString("Quillon.localReasonerEndpoint", "http://me:pw@10.0.0.2:8080/v1");
    defaults->setInteger("logRename.counter", 30);
    defaults->setString("OtherApp.setting", "x");

    const std::vector<std::pair<std::string, std::chrono::seconds>> reports = {
        {"Quillon-2026-03-01T09-30-15Z-4242.crash", std::chrono::seconds(3600)},
        {"Quillon-CAPS.CRASH", std::chrono::seconds(60)},
        {"Quill-2026.ips", std::chrono::seconds(6 * 86400)},
        {"Quillon-old.crash", std::chrono::seconds(8 * 86400)},
        {"Other-2026.crash", std::chrono::seconds(60)},
        {"Quillon-notes.txt", std::chrono::seconds(60)},
        {".Quillon-hidden.crash", std::chrono::seconds(60)},
    };
    for (const auto& [name, age] : reports) {
        writeBytes(crashReports() / name, name);
        setModified(crashReports() / name, age);
    }
    const auto target = dir / "Report";
    writeBytes(target / "stale.txt", "from an earlier save");

    ASSERT_EQ(diagnostics->saveReport(target), target);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(target)) entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"breadcrumbs.jsonl", "playback-decisions.jsonl", "surge-runs",
                                              "settings-snapshot.txt", "crash-reports"}));
    EXPECT_EQ(readBytes(target / "surge-runs" / "run-1.jsonl"), "run\n");
    std::set<std::string> copied;
    for (const auto& entry : fs::directory_iterator(target / "crash-reports")) copied.insert(entry.path().filename().string());
    EXPECT_EQ(copied, (std::set<std::string>{"Quillon-2026-03-01T09-30-15Z-4242.crash", "Quillon-CAPS.CRASH",
                                             "Quill-2026.ips"}));

    const auto snapshot = readBytes(target / "settings-snapshot.txt");
    std::vector<std::string> lines;
    std::istringstream in(snapshot);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u) << snapshot;
    EXPECT_EQ(lines[0], "Quillon diagnostics snapshot");
    EXPECT_EQ(lines[1], "version: 2.0.0 (7)");
    EXPECT_TRUE(lines[2].starts_with("macOS: ") && lines[2].size() > 8) << lines[2];
    EXPECT_TRUE(core::parseIsoDateTime(lines[3].substr(lines[3].find(' ') + 1), true)) << lines[3];
    EXPECT_EQ(lines[4], "pid: " + std::to_string(::getpid()));
    EXPECT_EQ(lines[5], "Quillon.autoPlay = true");
    EXPECT_EQ(lines[6], "Quillon.localReasonerEndpoint = http://***@10.0.0.2:8080/v1");
    EXPECT_EQ(lines[7], "logRename.counter = 30");
    EXPECT_TRUE(snapshot.ends_with("\n"));
    EXPECT_EQ(snapshot.find("sk-live"), std::string::npos);
}

TEST_F(DiagnosticsTest, ReportWithNothingToCopyLeavesTheNote) {
    auto diagnostics = make();
    const auto target = dir / "Report";
    ASSERT_EQ(diagnostics->saveReport(target), target);
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(target)) entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"settings-snapshot.txt", "crash-reports.txt"}));
    EXPECT_EQ(readBytes(target / "crash-reports.txt"),
              "No Quillon/Quill .ips crash reports from the last 7 days were found (or they were unreadable).\n");
}

TEST_F(DiagnosticsTest, ReportLocationIsReplacedWithoutFollowingALink) {
    auto diagnostics = make();
    writeBytes(dir / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(dir / "elsewhere", dir / "Report");
    ASSERT_EQ(diagnostics->saveReport(dir / "Report"), dir / "Report");
    EXPECT_FALSE(fs::is_symlink(dir / "Report"));
    EXPECT_TRUE(fs::exists(dir / "Report" / "settings-snapshot.txt"));
    EXPECT_EQ(readBytes(dir / "elsewhere" / "keep.txt"), "keep");

    writeBytes(dir / "file", "x");
    EXPECT_EQ(diagnostics->saveReport(dir / "file" / "Report"), std::nullopt);
}

TEST(DiagnosticsFolder, ChosenByTheVariableThenTheTestRunnerThenTheDataFolder) {
    quillon::test::TempDir dir;
    quillon::test::ScopedXdg xdg(dir.path());
    EXPECT_EQ(Diagnostics::directoryFor("/srv/diag", true), fs::path("/srv/diag"));
    EXPECT_EQ(Diagnostics::directoryFor("", true), fs::temp_directory_path() / "quillon-test-diagnostics");
    EXPECT_EQ(Diagnostics::directoryFor(nullptr, false), dir / "XDG_DATA_HOME" / "Quillon" / "diagnostics");
    EXPECT_EQ(Diagnostics::directoryFor("", false), dir / "XDG_DATA_HOME" / "Quillon" / "diagnostics");
}

TEST(DiagnosticsFolder, TestRunnerSigns) {
    auto none = [](const char*) { return false; };
    auto testing = [](const char* name) { return std::string(name) == "QUILLON_TESTING"; };
    EXPECT_TRUE(Diagnostics::isTestRunner(testing, "/usr/bin/quillon"));
    EXPECT_FALSE(Diagnostics::isTestRunner(none, "/usr/bin/quillon"));
    EXPECT_FALSE(Diagnostics::isTestRunner(none, std::nullopt));
    EXPECT_TRUE(Diagnostics::isTestRunner(none, "/opt/tools/xctest"));
    EXPECT_TRUE(Diagnostics::isTestRunner(none, "swiftpm-testing-helper"));
    EXPECT_TRUE(Diagnostics::isTestRunner(none, "/build/QuillonPackageTests"));
    EXPECT_FALSE(Diagnostics::isTestRunner(none, "/build/QuillonPackageTests.app/quillon"));
}

} // namespace
} // namespace quillon::app
