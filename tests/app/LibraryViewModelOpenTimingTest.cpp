#include "app/shell/DirectoryOpenPerf.h"
#include "LibraryViewModelFixture.h"
#include "support/LogLines.h"

#include <gmock/gmock.h>

namespace quillon::app::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

class LibraryViewModelOpenTimingTest : public LibraryViewModelFixture {
protected:
    void TearDown() override {
        DirectoryOpenPerf::setEnabled(false);
        LibraryViewModelFixture::TearDown();
    }
    quillon::test::LogLines log;
};

TEST_F(LibraryViewModelOpenTimingTest, AnEnabledProbeTimesEveryStageOfARealOpenAndSettlesOnce) {
    DirectoryOpenPerf::setEnabled(true);
    open({card});
    // First visit: no index yet, so the warm paint misses and the walk reveals the rows.
    auto lines = log.starting("[diropen]");
    ASSERT_THAT(lines, SizeIs(3)) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "[diropen] \u2500\u2500 open \u2192 Card");
    EXPECT_THAT(lines[1], MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST FLUSH \(4 scanned rows revealed\))"));
    const auto report = lines[2];
    EXPECT_THAT(report, MatchesRegex(R"(\[diropen\] ── settled → Card: 4 assets, click-to-settle [0-9]+ms
\[diropen\] +[0-9]+ms +[0-9.]+%  reachability probe
\[diropen\] +[0-9]+ms +[0-9.]+%  read-only snapshot \(MISSED — nil\)
\[diropen\] +[0-9]+ms +[0-9.]+%  openIndexDatabase \(lease \+ open \+ checkpoint\) — .*/volA/\.quillon/index\.db
\[diropen\] +[0-9]+ms +[0-9.]+%  migrations \+ purge
\[diropen\] +[0-9]+ms +[0-9.]+%  index write drain — 4 rows scanned)"))
        << report;

    // Second visit: the known rows are painted from the index before the walk, by the read-only snapshot or,
    // when that misses (the first load's passes may still hold the file), by the opened index.
    log.clear();
    open({card});
    lines = log.starting("[diropen]");
    ASSERT_THAT(lines, SizeIs(4)) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[2], MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST FLUSH \(4 scanned rows revealed\))"));
    if (lines[1].find("warm snapshot") != std::string::npos) {
        EXPECT_THAT(lines[1], MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST PAINT \(warm snapshot\))"));
        EXPECT_THAT(lines[3], HasSubstr("%  read-only snapshot paint \u2014 4 rows\n"));
        EXPECT_THAT(lines[3], HasSubstr("%  read-only snapshot decorations \u2014 0 ratings, 0 flags, 0 logged\n"));
    } else {
        EXPECT_THAT(lines[1], MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST PAINT \(post-open fallback, 4 rows\))"));
        EXPECT_THAT(lines[3], HasSubstr("%  read-only snapshot (MISSED \u2014 nil)\n"));
    }
    EXPECT_THAT(lines[3], MatchesRegex(R"(\[diropen\] ── settled → Card: 4 assets, click-to-settle [0-9]+ms
(\[diropen\] +[0-9]+ms +[0-9.]+%  .+
)+\[diropen\] +[0-9]+ms +[0-9.]+%  index write drain — 4 rows scanned)"));
}

TEST_F(LibraryViewModelOpenTimingTest, ADisabledProbeWritesNothingDuringAnOpen) {
    DirectoryOpenPerf::setEnabled(false);
    open({card});
    open({card});
    EXPECT_THAT(log.starting("[diropen]"), IsEmpty());
    EXPECT_THAT(model->state().assets, SizeIs(4));
}

} // namespace
} // namespace quillon::app::test
