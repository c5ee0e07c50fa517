#include "app/shell/DirectoryOpenPerf.h"
#include "app/shell/PerfSwitch.h"
#include "app/shell/ProjectOpenPerf.h"
#include "app/shell/ReelPerf.h"
#include "app/shell/SelectionPerf.h"
#include "core/platform/UserDefaults.h"
#include "support/LogLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon::app {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

// Turns the probes on for one test and off again.
class TimingProbesTest : public ::testing::Test {
protected:
    void SetUp() override { setAll(true); }
    void TearDown() override { setAll(false); }
    static void setAll(bool on) {
        DirectoryOpenPerf::setEnabled(on);
        ProjectOpenPerf::setEnabled(on);
        ReelPerf::setEnabled(on);
        SelectionPerf::setEnabled(on);
    }
    test::LogLines log;
};

TEST(PerfSwitch, TheDefaultsKeyOrThePresenceOfAnEnvironmentNameTurnsAProbeOn) {
    auto defaults = core::UserDefaults::inMemory();
    const std::vector<std::string> names{"QUILLON_DIR_OPEN_PERF"};
    ::unsetenv("QUILLON_DIR_OPEN_PERF");
    EXPECT_FALSE(PerfSwitch::resolve(*defaults, "Quillon.dirOpenPerf", names));
    defaults->setBool("Quillon.dirOpenPerf", false);
    ::setenv("QUILLON_DIR_OPEN_PERF", "0", 1); // presence is enough, whatever the value
    EXPECT_TRUE(PerfSwitch::resolve(*defaults, "Quillon.dirOpenPerf", names));
    ::unsetenv("QUILLON_DIR_OPEN_PERF");
    defaults->setBool("Quillon.dirOpenPerf", true);
    EXPECT_TRUE(PerfSwitch::resolve(*defaults, "Quillon.dirOpenPerf", names));
    // A probe with no key and no name stays off.
    EXPECT_FALSE(PerfSwitch::resolve(*defaults, "", {}));
}

TEST(PerfSwitch, AnOffProbeReadsNoClockAndWritesNothing) {
    test::LogLines log;
    DirectoryOpenPerf::setEnabled(false);
    ProjectOpenPerf::setEnabled(false);
    ReelPerf::setEnabled(false);
    SelectionPerf::setEnabled(false);
    EXPECT_EQ(DirectoryOpenPerf::now(), PerfInstant{});
    EXPECT_EQ(SelectionPerf::now(), PerfInstant{});
    DirectoryOpenPerf::noteOpen("Card", 1);
    DirectoryOpenPerf::sinceOpen("mark", 1);
    DirectoryOpenPerf::settle("Card", 1, 3);
    ProjectOpenPerf::noteOpen("P", 2);
    ProjectOpenPerf::finish("P", "ok");
    ReelPerf::mark("rebuild", 4, PerfInstant{});
    SelectionPerf::noteSelectionChanged("A.mov");
    SelectionPerf::mark("player load", "A.mov", PerfInstant{});
    EXPECT_THAT(log.starting("["), SizeIs(0));
}

TEST(DirectoryOpenPerf, SettleReportListsStagesWithTheirShareAndOptionalDetail) {
    EXPECT_THAT(DirectoryOpenPerf::settleLines("Card", 7, 1000, {}),
                ElementsAre("[diropen] \u2500\u2500 settled \u2192 Card: 7 assets, click-to-settle 1000ms"));
    EXPECT_THAT(DirectoryOpenPerf::settleLines("Card", 7, 200, {{"reachability probe", 50, ""}, {"paint", 12.6, "3 rows"}}),
                ElementsAre("[diropen] \u2500\u2500 settled \u2192 Card: 7 assets, click-to-settle 200ms",
                            "[diropen]         50ms  25.0%  reachability probe",
                            "[diropen]         13ms   6.3%  paint \u2014 3 rows"));
    // No share without a positive total.
    EXPECT_THAT(DirectoryOpenPerf::settleLines("Card", 0, 0, {{"x", 5, ""}})[1],
                "[diropen]          5ms   0.0%  x");
}

TEST_F(TimingProbesTest, AFolderEpochIsEndedOnlyByItsOwnGenerationAndOnlyOnce) {
    DirectoryOpenPerf::noteOpen("Card", 5);
    DirectoryOpenPerf::recordStage("reachability probe", DirectoryOpenPerf::now(), 5);
    DirectoryOpenPerf::recordStage("of an older load", DirectoryOpenPerf::now(), 4);
    DirectoryOpenPerf::sinceOpen("FIRST PAINT (warm snapshot)", 5);
    DirectoryOpenPerf::sinceOpen("of an older load", 4);
    DirectoryOpenPerf::settle("Card", 4, 1); // stale: nothing, and the epoch stays
    EXPECT_THAT(log.starting("[diropen]"),
                ElementsAre("[diropen] \u2500\u2500 open \u2192 Card", MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST PAINT \(warm snapshot\))")));
    DirectoryOpenPerf::settle("Card", 5, 2);
    DirectoryOpenPerf::settle("Card", 5, 2);
    DirectoryOpenPerf::sinceOpen("after settle", 5);
    const auto lines = log.starting("[diropen]");
    ASSERT_THAT(lines, SizeIs(3));
    EXPECT_THAT(lines[2], MatchesRegex(R"(\[diropen\] ── settled → Card: 2 assets, click-to-settle [0-9]+ms
\[diropen\] +[0-9]+ms +[0-9.]+%  reachability probe)"));
}

TEST_F(TimingProbesTest, ANewFolderOpenDropsTheStagesOfTheOneBefore) {
    DirectoryOpenPerf::noteOpen("Old", 1);
    DirectoryOpenPerf::recordStage("old stage", DirectoryOpenPerf::now(), 1);
    DirectoryOpenPerf::noteOpen("New", 2);
    DirectoryOpenPerf::settle("Old", 1, 0);
    DirectoryOpenPerf::settle("New", 2, 0);
    const auto lines = log.starting("[diropen] \u2500\u2500 settled");
    ASSERT_THAT(lines, SizeIs(1));
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
}

TEST(ProjectOpenPerf, FinishReportShowsUnaccountedTimeNegativeWhenStagesOverlap) {
    EXPECT_THAT(ProjectOpenPerf::finishLines("Match", "opened", 100,
                                             {{"  \u251c bulk index reads (unscoped)", 80, "12 whole-table reads"},
                                              {"materialize", 40, ""}}),
                ElementsAre("[projperf] \u2550\u2550 Match \u2014 opened",
                            "[projperf]      \u251c bulk index reads (unscoped)                 80.0ms   80.0%  12 whole-table reads",
                            "[projperf]    materialize                                     40.0ms   40.0%  ",
                            "[projperf]    unaccounted (main-actor contention)            -20.0ms  -20.0%",
                            "[projperf] \u2550\u2550 CLICK \u2192 FOOTAGE ON SCREEN: 100.0ms"));
    EXPECT_THAT(ProjectOpenPerf::finishLines("P", "x", 0, {})[1],
                "[projperf]    unaccounted (main-actor contention)              0.0ms    0.0%");
}

TEST_F(TimingProbesTest, AProjectEpochOutlivesItsFinishButNotTheNextOpen) {
    ProjectOpenPerf::noteOpen("Match", 12);
    ProjectOpenPerf::recordStage("materialize", ProjectOpenPerf::now(), "Match", "12 members");
    ProjectOpenPerf::recordStage("of another project", ProjectOpenPerf::now(), "Other");
    ProjectOpenPerf::sinceOpen("grid shown", "Other");
    ProjectOpenPerf::finish("Other", "opened");
    ProjectOpenPerf::finish("Match", "opened");
    ProjectOpenPerf::finish("Match", "again");
    const auto lines = log.starting("[projperf]");
    ASSERT_THAT(lines, SizeIs(3)) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "[projperf] \u2500\u2500 open \u2192 Match (12 members)");
    EXPECT_NE(lines[1].find("materialize"), std::string::npos);
    EXPECT_EQ(lines[1].find("of another project"), std::string::npos);
    // The second report has the epoch but no stages: header, unaccounted, total.
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), '\n'), 2) << lines[2];
    EXPECT_EQ(lines[2].find("materialize"), std::string::npos);
}

TEST_F(TimingProbesTest, SelectionAndReelLinesCarryTheirMeasuredTimes) {
    SelectionPerf::noteSelectionChanged("A.mov");
    SelectionPerf::sinceSelection("player load", "B.mov"); // not the selected clip
    SelectionPerf::sinceSelection("player load", "A.mov");
    SelectionPerf::mark("waveform", "A.mov", SelectionPerf::now());
    ReelPerf::mark("rebuild", 42, ReelPerf::now());
    EXPECT_THAT(log.starting("[selperf]"),
                ElementsAre("[selperf] \u2500\u2500 selection \u2192 A.mov",
                            MatchesRegex(R"(\[selperf\] \+[0-9]+\.[0-9]ms player load — A\.mov)"),
                            MatchesRegex(R"(\[selperf\] waveform [0-9]+\.[0-9]ms — A\.mov)")));
    EXPECT_THAT(log.starting("[reelperf]"),
                ElementsAre(MatchesRegex(R"(\[reelperf\] rebuild [0-9]+\.[0-9]ms — 42 clips)")));
}

} // namespace
} // namespace quillon::app
