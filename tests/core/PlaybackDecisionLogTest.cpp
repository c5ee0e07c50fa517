#include "core/media/PlaybackDecision.h"
#include "core/media/PlaybackDecisionLog.h"
#include "core/media/PlaybackDecisionReport.h"
#include "core/media/PlaybackDecisionRing.h"
#include "core/time/IsoDate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace quillon::core {
namespace {

using Outcome = PlaybackDecision::Outcome;
const auto kAt = *parseIsoDateTime("2026-03-01T09:30:15Z");

PlaybackDecision decision(std::string path = "/media/A/clip.mxf", Outcome outcome = Outcome::ffmpegTranscode,
                          double deadline = 12.4, double elapsed = 3.25) {
    return PlaybackDecision(std::move(path), "MXF · DNxHD 1080p", outcome, "no native decoder", deadline, elapsed,
                            kAt);
}

// Everything but the id.
void expectSameContent(const PlaybackDecision& a, const PlaybackDecision& b) {
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.formatSummary, b.formatSummary);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.why, b.why);
    EXPECT_EQ(a.deadlineSeconds, b.deadlineSeconds);
    EXPECT_EQ(a.elapsedSeconds, b.elapsedSeconds);
    EXPECT_EQ(a.timestamp, b.timestamp);
}

TEST(PlaybackDecision, JournalLineIsSortedCompactAndReadsBackWithAFreshId) {
    const auto d = decision();
    const auto line = d.jsonlLine();
    EXPECT_EQ(line, R"({"deadlineS":12.4,"elapsedS":3.25,"format":"MXF · DNxHD 1080p","outcome":"ffmpegTranscode",)"
                    R"("path":"/media/A/clip.mxf","t":"2026-03-01T09:30:15Z","why":"no native decoder"})");
    const auto first = PlaybackDecision::parseJSONLLine(line);
    const auto second = PlaybackDecision::parseJSONLLine(line);
    ASSERT_TRUE(first && second);
    expectSameContent(*first, d);
    expectSameContent(*second, d);
    EXPECT_NE(first->id, second->id);
}

TEST(PlaybackDecision, EveryOutcomeRoundTrips) {
    for (auto outcome : {Outcome::native, Outcome::ffmpegTranscode, Outcome::farmProxy, Outcome::unreadableStub,
                         Outcome::failed, Outcome::abandoned, Outcome::runtimeDemotion, Outcome::partialAudio}) {
        const auto parsed = PlaybackDecision::parseJSONLLine(decision("/x", outcome).jsonlLine());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->outcome, outcome);
        EXPECT_EQ(playbackOutcomeFromString(toString(outcome)), outcome);
    }
}

TEST(PlaybackDecision, UnencodableDecisionsWriteTheFallbackLine) {
    const std::string fallback = R"j({"outcome":"(encoding failed)"})j";
    EXPECT_EQ(decision("/x", Outcome::native, 0, std::nan("")).jsonlLine(), fallback);
    EXPECT_EQ(decision("/x", Outcome::native, INFINITY, 1).jsonlLine(), fallback);
    EXPECT_EQ(decision("/media/\xff.mov").jsonlLine(), fallback);
    EXPECT_FALSE(PlaybackDecision::parseJSONLLine(fallback));
}

TEST(PlaybackDecisionLog, SkipsLinesThatDoNotParseAndReturnsTheNewestFirst) {
    test::TempDir dir;
    const auto file = dir / "playback-decisions.jsonl";
    {
        std::ofstream out(file);
        for (int i = 0; i < 400; ++i) out << decision("/clip" + std::to_string(i)).jsonlLine() << "\n";
        // Damaged lines after the valid ones: fractional date, missing key, unknown outcome, fallback.
        out << R"({"deadlineS":0,"elapsedS":1,"format":"f","outcome":"native","path":"/frac","t":"2026-03-01T09:30:15.5Z","why":"w"})"
            << "\n";
        out << R"({"deadlineS":0,"elapsedS":1,"format":"f","outcome":"native","path":"/nowhy","t":"2026-03-01T09:30:15Z"})"
            << "\n";
        out << R"({"deadlineS":0,"elapsedS":1,"format":"f","outcome":"proxy","path":"/proxy","t":"2026-03-01T09:30:15Z","why":"w"})"
            << "\n\n";
        out << R"j({"outcome":"(encoding failed)"})j" << "\n";
    }
    const auto newest = PlaybackDecisionLog::load(file, 5);
    ASSERT_EQ(newest.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(newest[i].path, "/clip" + std::to_string(399 - i));
    EXPECT_EQ(PlaybackDecisionLog::load(file, 1000).size(), 400u);
    EXPECT_TRUE(PlaybackDecisionLog::load(file, 0).empty());
    EXPECT_TRUE(PlaybackDecisionLog::load(dir / "missing", 5).empty());
}

TEST(PlaybackDecisionReport, ListsDecisionsNewestFirstWithAlignedFields) {
    auto slow = decision("/media/A/b.mxf", Outcome::ffmpegTranscode, 12.4, 3.25);
    auto quick = decision("/media/A/a.mov", Outcome::native, 0, 0.04);
    const auto text = PlaybackDecisionReport::text({slow, quick}, "1.4.2 (317)", false, kAt);
    EXPECT_EQ(text, "Quillon playback diagnostics \u2014 1.4.2 (317)\n"
                    "Copied 2026-03-01T09:30:15Z\n"
                    "Apple Pro Video Formats: NOT installed\n"
                    "2 decisions, newest first\n"
                    "\n"
                    "2026-03-01T09:30:15Z  TRANSCODE  3.2s \u00b7 native probe deadline 12s\n"
                    "  file:   /media/A/b.mxf\n"
                    "  format: MXF · DNxHD 1080p\n"
                    "  why:    no native decoder\n"
                    "\n"
                    "2026-03-01T09:30:15Z  NATIVE  0.0s\n"
                    "  file:   /media/A/a.mov\n"
                    "  format: MXF · DNxHD 1080p\n"
                    "  why:    no native decoder\n");
}

TEST(PlaybackDecisionReport, CountLineAndEmptyReport) {
    const auto one = PlaybackDecisionReport::text({decision()}, "v", true, kAt);
    EXPECT_NE(one.find("Apple Pro Video Formats: installed\n1 decision, newest first\n"), std::string::npos);
    const auto none = PlaybackDecisionReport::text({}, "v", true, kAt);
    EXPECT_TRUE(none.ends_with("0 decisions, newest first\n\n(no playback decisions recorded)")) << none;
    const std::pair<Outcome, const char*> labels[] = {
        {Outcome::native, "NATIVE"},          {Outcome::ffmpegTranscode, "TRANSCODE"},
        {Outcome::farmProxy, "FARM PROXY"},   {Outcome::unreadableStub, "STUB"},
        {Outcome::failed, "FAILED"},          {Outcome::abandoned, "ABANDONED"},
        {Outcome::runtimeDemotion, "DEMOTED"}, {Outcome::partialAudio, "PARTIAL"}};
    for (const auto& [outcome, label] : labels) EXPECT_EQ(PlaybackDecisionReport::label(outcome), label);
}

TEST(PlaybackDecisionRing, KeepsTheNewestFirstUpToItsCapacity) {
    PlaybackDecisionRing ring(3);
    EXPECT_TRUE(ring.isEmpty());
    ring.appendOlder({decision("/3"), decision("/2"), decision("/1"), decision("/0")});
    ring.insert(decision("/4"));
    std::vector<std::string> paths;
    for (const auto& d : ring.decisions()) paths.push_back(d.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/4", "/3", "/2"}));
}

} // namespace
} // namespace quillon::core
