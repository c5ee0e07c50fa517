#include "core/rename/RenameTemplate.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {
namespace {

using test::ScopedTimeZone;

// A clip logged with a bit of everything: 2024-07-15 14:05:09 UTC, sequence number 7.
RenameContext loggedClip() {
    RenameContext c;
    c.originalURL = "/media/day1/a.b.mov";
    c.captureDate = unixTime(1721052309.0);
    c.cameraModel = "FX6";
    c.reel = "R1";
    c.take = 1;
    c.tags = {"Goal", "Crowd"};
    c.rating = 4;
    c.colorLabel = "red";
    c.title = "Kick off";
    c.contentKey = "abcdef123456:sha";
    c.players = {"Ana Lee", "Bo Park"};
    c.note = "wide";
    c.aiDescription = "Ana Lee scores a goal for the team";
    c.logFields = {{"location", {"A", "B", "C"}}, {"players", {"P1", "P2"}}, {"scene", {"12"}}, {"Upper", {"x"}}};
    c.subjectFieldKeys = {"players"};
    c.subjectStripNames = {"Ana Lee"};
    c.index = 7;
    return c;
}

TEST(RenameTemplateTest, RendersEachTokenFromTheContext) {
    ScopedTimeZone zone("UTC0");
    const RenameContext clip = loggedClip();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{original}", "a.b"},
        {"{Original}.{ext}", "a.b.mov"},
        {"{DATE:yyyymmdd}", "20240715"},
        {"{date}|{date:}|{date:DDMMYY}|{:date}", "240715-240715-240715-240715"},
        {"{date:YYYY-MM-DD}", "2024-07-15"},
        {"{time}", "140509"},
        {"{time:HHMM}", "1405"},
        {"{time:hh-mm-ss}", "14-05-09"},
        {"{reel}{cam}", "R1FX6"},
        {"{scene}", "12"},        // absent scene: the "scene" log field
        {"{shot}x", "x"},          // no shot anywhere
        {"{take} {flag}", "1 flagged"},
        {"{tag}", "Goal"},
        {"{tags:2}", "Goal-Crowd"}, // the argument of a built-in token is ignored
        {"{rating}{color}", "4red"},
        {"{title}, {note}", "Kick off, wide"},
        {"{player}", "Ana Lee"},
        {"{players}", "Ana Lee-Bo Park"},
        {"{f:Players:1}", "P1"},
        {"{f:players}", "P1-P2"},
        {"{location:2}", "A-B"},
        {"{location:0}+{location:-1}+{location:x}+{location: 9 }", "A-B-C+A-B-C+A-B-C+A-B-C"},
        {"{missing:2}", "{missing-2}"}, // written back as it stood, then sanitised
        {"{Upper}", "{Upper}"},         // a key with capitals is never reached
        {"a{f}b{f:}c", "abc"},
        {"{ck} {ck6} {ck8}", "abcdef123456 abcdef abcdef12"},
        {"{seq} {seq:5} {seq:0} {seq:-2} {seq:x} {seq:4:100}", "007 00007 7 7 007 0007"},
        {"x{date", "x{date"},
        {"{a{b}", "{a{b}"},
        {"{}", "{}"},
        {"", ""},
        // Descriptions keep the names unless the template writes the subjects.
        {"{ai_description}", "Ana Lee scores a goal for the team"},
        {"{compact_description}", "Ana-Lee-scores-goal-team"},
        {"{player}_{ai_description}", "Ana Lee_scores a goal for the team"},
        {"{f:players}_{compact_description}", "P1-P2_scores-goal-team"},
        {"{action}", "Ana-Lee-scores-goal-team"}, // no action, no fragment: the compact description
    };
    for (const auto& [tmpl, expected] : cases)
        EXPECT_EQ(RenameTemplate::render(tmpl, clip), expected) << tmpl;
}

TEST(RenameTemplateTest, ActionPrefersTheLoggedActionThenTheStrippedFragment) {
    RenameContext clip = loggedClip();
    clip.actionFragment = "  runs with Ana Lee ";
    EXPECT_EQ(RenameTemplate::tokenValue("action", clip, {"Ana Lee"}), "runs");
    EXPECT_EQ(RenameTemplate::tokenValue("action", clip, {}), "runs with Ana Lee");
    clip.action = "";
    EXPECT_EQ(RenameTemplate::tokenValue("action", clip, {}), "runs with Ana Lee") << "an empty action counts as none";
    clip.action = "Sprint";
    EXPECT_EQ(RenameTemplate::tokenValue("action", clip, {"Ana Lee"}), "Sprint");
    clip.action.reset();
    clip.actionFragment = " \n ";
    EXPECT_EQ(RenameTemplate::tokenValue("action", clip, {"Ana Lee"}), "scores-goal-team");
}

TEST(RenameTemplateTest, AnEmptyContextWritesOnlyTheFileDateAndNumber) {
    ScopedTimeZone zone("UTC0");
    RenameContext empty;
    empty.originalURL = "/v/clip.MXF";
    empty.captureDate = unixTime(0.0);
    const std::string every = "{reel}{cam}{scene}{shot}{take}{tag}{tags}{rating}{color}{action}{player}{players}"
                              "{flag}{note}{title}{ai_description}{compact_description}{f:x}{ck}{ck6}{ck8}";
    EXPECT_EQ(RenameTemplate::render(every, empty), "");
    EXPECT_EQ(RenameTemplate::render("{original}.{ext}_{date}_{time}_{seq}_{cast}", empty),
              "clip.MXF_700101_000000_000_{cast}");
    empty.originalURL = "/v/noext";
    EXPECT_EQ(RenameTemplate::render("{original}[{ext}]", empty), "noext[]");
}

TEST(RenameTemplateTest, SequenceStartAndStepFollowTheOffset) {
    RenameContext clip = loggedClip();
    for (const auto& [offset, expected] : std::vector<std::pair<std::int64_t, std::string>>{{0, "001"}, {1, "002"}, {2, "003"}})
        EXPECT_EQ(RenameTemplate::tokenValue("seq:3:1:1", clip.withSequenceOffset(offset), {}), expected);
    EXPECT_EQ(RenameTemplate::tokenValue("seq:4:100:10", clip.withSequenceOffset(2), {}), "0120");
    EXPECT_EQ(RenameTemplate::tokenValue("seq:4:x:10", clip.withSequenceOffset(2), {}), "0007") << "the index";
    clip.index = -7;
    EXPECT_EQ(RenameTemplate::tokenValue("seq:4", clip, {}), "-007") << "the sign counts inside the width";
    EXPECT_EQ(RenameTemplate::tokenValue("seq:99999999999999", clip, {}).size(), 4096u) << "a huge width is bounded";
    clip.take = -1;
    EXPECT_EQ(RenameTemplate::tokenValue("take", clip, {}), "-1");
    EXPECT_EQ(RenameTemplate::tokenValue("flag", clip, {}), "rejected");
}

TEST(RenameTemplateTest, SanitiseMakesOneFileNameComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  A / B  ", "A B"},
        {"__x--y__", "x-y"},
        {"a_-b", "a_b"},
        {"a\tb\nc", "a b c"},
        {"a\r\nb\u2028c\u0085d\vf", "a b c d f"},
        {"a:b*c?d\"e<f>g|h\\i/j", "a-b-c-d-e-f-g-h-i-j"},
        {"a\x01" "b\x1f", "ab"},
        {"a\x7f{b}.c", "a\x7f{b}.c"},
        {"Cre\u0300me", "Cr\u00e8me"},
        {"", ""},
        {" - _ ", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(RenameTemplate::sanitise(input), expected) << input;
}

TEST(RenameTemplateTest, SubjectsAreReferencedThroughSubjectFieldsOrPlayerTokens) {
    struct Case {
        const char* tmpl;
        std::vector<std::string> subjectFieldKeys;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"{player}_{date}", {}, true},
        {"{PLAYERS:2}", {}, true},
        {"{f:cast}", {"Cast"}, true},
        {"{cast:1}", {"cast"}, true},
        {"{cast}", {}, false},
        {"{f}_{date}", {"f"}, false},
        {"{date}_{title}", {"cast"}, false},
    };
    for (const auto& c : cases) {
        RenameContext context;
        context.subjectFieldKeys = c.subjectFieldKeys;
        context.subjectStripNames = {"Ana"};
        EXPECT_EQ(RenameTemplate::subjectsReferenced(c.tmpl, context), c.expected) << c.tmpl;
        EXPECT_EQ(RenameTemplate::subjectStripNames(c.tmpl, context),
                  c.expected ? std::vector<std::string>{"Ana"} : std::vector<std::string>{})
            << c.tmpl;
    }
}

TEST(RenameTemplateTest, IsoDayIsTheLocalCalendarDay) {
    struct Case {
        const char* zone; // POSIX rules, so no time-zone database is needed
        double seconds;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"UTC0", 1721001600.0, "2024-07-15"},  // 2024-07-15T00:00:00Z
        {"UTC0", 1721001599.5, "2024-07-14"},  // half a second before midnight
        {"EST5", 1721001600.0, "2024-07-14"},  // 19:00 the day before in New York winter time
        {"JST-9", 1720972800.0, "2024-07-15"}, // 2024-07-14T16:00:00Z is 01:00 in Tokyo
        {"UTC0", 0.0, "1970-01-01"},
        {"UTC0", -0.5, "1969-12-31"},
        {"UTC0", -62135596800.0, "0001-01-01"},
        {"UTC0", 253402300799.0, "9999-12-31"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(RenameTemplate::isoDay(unixTime(c.seconds)), c.expected) << c.zone << " " << c.seconds;
    }
    // A clock time point converts as well.
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(RenameTemplate::isoDay(std::chrono::system_clock::from_time_t(1721001600)), "2024-07-15");
}

TEST(RenameTemplateTest, IsoDayOfAnUnrepresentableDateIsEmpty) {
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(RenameTemplate::isoDay(unixTime(seconds)), "") << seconds;
}

} // namespace
} // namespace quillon::core
