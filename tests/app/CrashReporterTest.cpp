#include "app/shell/CrashReporter.h"
#include "support/DeathTestFolder.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

struct FatalSignal {
    int sig;
    const char* name;
};

class CrashReporterDeathTest : public ::testing::TestWithParam<FatalSignal> {};

// The handler re-raises the fatal signal, so each case crashes a fresh run of this binary.
TEST_P(CrashReporterDeathTest, AFatalSignalLeavesAReportAndStillKillsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto [sig, name] = GetParam();
    test::DeathTestFolder dir;
    const auto folder = dir / "Logs" / "DiagnosticReports";
    EXPECT_EXIT(
        {
            if (!CrashReporter::install(folder)) std::_Exit(3);
            if (sig == SIGABRT) std::abort();
            std::raise(sig);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(sig), "");
    std::vector<fs::path> reports;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0].filename().string(),
                MatchesRegex(R"(Quillon-20[0-9]{2}-[01][0-9]-[0-3][0-9]-[0-2][0-9][0-5][0-9][0-5][0-9]-[0-9]+\.crash)"));
    std::ifstream in(reports[0]);
    std::stringstream text;
    text << in.rdbuf();
    const auto report = text.str();
    EXPECT_THAT(report, HasSubstr("Signal: " + std::to_string(sig) + " (" + name + ")\n")) << report;
    EXPECT_THAT(report, MatchesRegex(R"((.|
)*Backtrace of the crashed thread:
(.*\[0x[0-9a-f]+\]
){3,}(.|
)*)")) << report;
}

INSTANTIATE_TEST_SUITE_P(FatalSignals, CrashReporterDeathTest,
                         ::testing::Values(FatalSignal{SIGSEGV, "SIGSEGV"}, FatalSignal{SIGBUS, "SIGBUS"},
                                           FatalSignal{SIGILL, "SIGILL"}, FatalSignal{SIGFPE, "SIGFPE"},
                                           FatalSignal{SIGABRT, "SIGABRT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashReporter, ReportsGoIntoTheStateLogsFolder) {
    test::TempDir dir;
    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(CrashReporter::defaultFolder(), dir / "Quillon" / "Logs" / "DiagnosticReports");
    ::unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace quillon::app
