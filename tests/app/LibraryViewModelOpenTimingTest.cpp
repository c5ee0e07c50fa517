#include "app/shell/DirectoryOpenPerf.h"
#include "LibraryViewModelFixture.h"
#include "support/LogLines.h"

#include <gmock/gmock.h>

namespace quillon::app::test {
namespace {

using ::testing::ElementsAre;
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

    // Second visit: the known rows are painted from the index before the walk.
    log.clear();
    open({card});
    EXPECT_THAT(log.starting("[diropen]"),
                ElementsAre("[diropen] \u2500\u2500 open \u2192 Card",
                            MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST PAINT \(post-open fallback, 4 rows\))"),
                            MatchesRegex(R"(\[diropen\] \+[0-9]+ms FIRST FLUSH \(4 scanned rows revealed\))"),
                            MatchesRegex(R"(\[diropen\] ── settled → Card: 4 assets, click-to-settle [0-9]+ms
(\[diropen\] +[0-9]+ms +[0-9.]+%  .+
){4}\[diropen\] +[0-9]+ms +[0-9.]+%  index write drain — 4 rows scanned)")));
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
