#include "DiagnosticsTestSupport.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Log.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <mutex>

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::markerOf;

// The launch verdict turned into safe mode, the recovery banner, the sentinel key, the log and the
// launch breadcrumb, for each kind of marker left by the previous session.
class LibraryViewModelLaunchSentinelTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousObserver = core::log::setObserver([this](core::log::Level, std::string_view line) {
            std::lock_guard lock(logMutex);
            logged.emplace_back(line);
        });
    }
    void TearDown() override { core::log::setObserver(previousObserver); }

    struct Launch {
        bool safeMode;
        bool banner;
        std::string breadcrumb;
    };
    Launch launch(const std::optional<std::string>& marker, std::optional<bool> sentinelKey) {
        if (marker) test::writeBytes(dir / "diagnostics" / "session.running", *marker);
        if (sentinelKey) defaults->setBool("Quillon.launchSentinel", *sentinelKey);
        Diagnostics diagnostics({dir / "diagnostics", dir / "reports", defaults.get(), "2.0.0 (7)"});
        LibraryViewModel model(LibraryViewModel::Services{.defaults = *defaults, .diagnostics = &diagnostics});
        EXPECT_EQ(defaults->boolean("Quillon.launchSentinel"), true);
        const auto file = diagnostics.breadcrumbsURL();
        EXPECT_TRUE(test::pumpUntil([&] { return !core::RollingJournal::readLines(file).empty(); }));
        const auto lines = core::RollingJournal::readLines(file);
        std::string event;
        if (lines.size() == 1) event = core::BreadcrumbLine::parse(lines[0]).value_or(core::BreadcrumbLine::Parsed{}).event;
        return {model.state().safeMode, model.state().showRecoveryBanner, event};
    }
    bool loggedLine(const std::string& line) {
        std::lock_guard lock(logMutex);
        return std::find(logged.begin(), logged.end(), line) != logged.end();
    }
    std::string launchLine() const {
        return "app launch v" + core::QuillonVersion::string() + " pid " + std::to_string(::getpid());
    }

    quillon::test::TempDir dir;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    core::log::Observer previousObserver;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

TEST_F(LibraryViewModelLaunchSentinelTest, CleanVerdictAfterACleanTermination) {
    const auto result = launch(std::nullopt, false);
    EXPECT_FALSE(result.safeMode);
    EXPECT_FALSE(result.banner);
    EXPECT_EQ(result.breadcrumb, launchLine() + " \u2014 previous shutdown clean");
}

TEST_F(LibraryViewModelLaunchSentinelTest, CleanVerdictButTheKeyStillSetMeansSafeMode) {
    const auto result = launch(std::nullopt, true);
    EXPECT_TRUE(result.safeMode);
    EXPECT_TRUE(result.banner);
    EXPECT_EQ(result.breadcrumb, launchLine() + " \u2014 previous shutdown clean");
}

TEST_F(LibraryViewModelLaunchSentinelTest, CrashedVerdictMeansSafeModeWhateverTheKeyHolds) {
    const auto previous = markerOf(ChildProcess::endedPid());
    struct Case {
        std::string marker;
        std::optional<bool> key;
        std::string description;
    };
    const std::vector<Case> cases = {
        {previous.encoded(), false, core::SessionSentinel::crashDescription(previous)},
        {previous.encoded(), std::nullopt, core::SessionSentinel::crashDescription(previous)},
        {"not a marker", true, "previous session did not exit cleanly (sentinel unreadable)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        defaults->remove("Quillon.launchSentinel");
        fs::remove_all(dir / "diagnostics");
        const auto result = launch(c.marker, c.key);
        EXPECT_TRUE(result.safeMode);
        EXPECT_TRUE(result.banner);
        EXPECT_EQ(result.breadcrumb, launchLine() + " \u2014 CRASH DETECTED: " + c.description);
        EXPECT_TRUE(loggedLine("Quillon " + c.description +
                               " \u2014 Help \u25b8 Save Diagnostics Report\u2026 captures the context"));
    }
}

TEST_F(LibraryViewModelLaunchSentinelTest, ConcurrentVerdictNeverMeansSafeMode) {
    auto peer = ChildProcess::ofThisExecutable();
    const auto info = markerOf(peer.pid());
    const auto result = launch(info.encoded(), true);
    EXPECT_FALSE(result.safeMode);
    EXPECT_FALSE(result.banner);
    const auto description = core::SessionSentinel::concurrentDescription(info);
    EXPECT_EQ(result.breadcrumb, launchLine() + " \u2014 CONCURRENT: " + description);
    EXPECT_TRUE(loggedLine("Quillon " + description + " \u2014 this instance starts normally, without safe mode"));
    EXPECT_EQ(test::readBytes(dir / "diagnostics" / "session.running"), info.encoded());
}

} // namespace
} // namespace quillon::app
