#include "core/timeline/MarkerTime.h"
#include "core/timeline/Timebase.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using quillon::core::MarkerTime;
using quillon::core::Timebase;

namespace {

using Rate = MarkerTime::Rate;

// "hh:mm:00:00", with ";" before the frames when drop-frame.
std::string minuteLabel(int minute, bool drop) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:00%c00", minute / 60, minute % 60, drop ? ';' : ':');
    return buffer;
}

TEST(MarkerTime, TimebaseForMeasuredRates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> fps;
        Rate expected;
    };
    const Case cases[] = {
        {23.976, {24000, 1001}}, {23.98, {24000, 1001}},    {23.9759, {24000, 1001}}, {23.97, {24, 1}},
        {24.0, {24, 1}},         {24.5, {25, 1}},           {25.0, {25, 1}},          {29.97, {30000, 1001}},
        {29.966, {30000, 1001}}, {29.96, {30, 1}},          {30.0, {30, 1}},          {47.952, {48, 1}},
        {50.0, {50, 1}},         {59.94, {60000, 1001}},    {60.0, {60, 1}},          {119.88, {120, 1}},
        {0.4, {1, 1}},           {std::nullopt, {1000, 1}}, {0.0, {1000, 1}},         {-25.0, {1000, 1}},
        {nan, {1000, 1}},        {inf, {1000, 1}},          {1e300, {1000, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerTime::timebase(c.fps), c.expected) << (c.fps ? std::to_string(*c.fps) : "absent");
}

TEST(MarkerTime, WorkedConversions) {
    EXPECT_EQ(MarkerTime::frames(1000, 24000, 1001), 24);
    EXPECT_EQ(MarkerTime::frames(20, 25, 1), 1) << "0.5 rounds away from zero";
    EXPECT_EQ(MarkerTime::frames(-20, 25, 1), -1);
    EXPECT_EQ(MarkerTime::ms(24, 24000, 1001), 1001);
    EXPECT_EQ(MarkerTime::ms(1, 30000, 1001), 33);
    EXPECT_EQ(MarkerTime::rationalSeconds(500, 30000, 1001), "15015/30000s");
    EXPECT_EQ(MarkerTime::rationalSeconds(1000, 24000, 1001), "24024/24000s");
    EXPECT_EQ(MarkerTime::rationalSeconds(1000, 0, 1), "0/0s") << "invalid timebase: zero frames";
    // A round trip lands on the nearest frame start, not on the start of the frame holding the time.
    EXPECT_EQ(MarkerTime::ms(MarkerTime::frames(1, 30000, 1001), 30000, 1001), 0);
    EXPECT_EQ(MarkerTime::ms(MarkerTime::frames(20, 30000, 1001), 30000, 1001), 33);
}

TEST(MarkerTime, FrameRateAttributeAndNonDropLabels) {
    EXPECT_EQ(MarkerTime::frameRateAttribute(25, 1), "f25");
    EXPECT_EQ(MarkerTime::frameRateAttribute(24, 1), "f24");
    EXPECT_EQ(MarkerTime::frameRateAttribute(30000, 1001), "f30000s1001");
    EXPECT_EQ(MarkerTime::frameRateAttribute(24000, 1001), "f24000s1001");
    EXPECT_EQ(Timebase::smpteNonDrop(90000, 30000, 1001), "00:50:00:00");
    EXPECT_EQ(Timebase::smpteNonDrop(-5, 25, 1), "00:00:00:00");
    EXPECT_EQ(Timebase::smpteNonDrop(25 * 3600 * 25 + 24, 25, 1), "25:00:00:24") << "hours are not wrapped";
    EXPECT_EQ(Timebase::smpteNonDrop(7, 0, -3), "00:00:07:00") << "an invalid pair is raised to 1/1";
}

TEST(MarkerTime, TimecodeToMs) {
    struct Case {
        const char* label;
        std::optional<double> fps;
        bool drop;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"00:01:00;02", 29.97, true, 60060},
        {"00:01:00;02", 29.97, false, 60127},
        {"00:01:00:02", 29.97, true, 60060},  // the flag, not the separator, selects drop-frame
        {"00:01:00:00", 23.976, true, 60060}, // drop-frame is never used at 23.976
        {"00:01:00:00", 23.976, false, 60060},
        {"00:01:00:00", 30.0, true, 60000},    // nor at an integer rate
        {"01:00:00;00", 29.97, true, 3599996}, // 107892 frames: drop-frame runs 3.6 ms behind the clock
        {"01;00;00;00", 29.97, true, 3599996},
        {"01::00:00:00", 29.97, true, 3599996},
        {"00:10:00;00", 59.94, true, 599999}, // 35964 frames
        {" \t00:00:01:24\t ", 25.0, false, 1960},
        {"25:00:00:00", 25.0, false, 90000000},
        {"00:00:01:25", 25.0, false, std::nullopt}, // frames not below the nominal rate
        {"00:00:10", 25.0, false, std::nullopt},    // three fields
        {"00:60:00:00", 25.0, false, std::nullopt},
        {"00:00:00:00:00", 25.0, false, std::nullopt},
        {"aa:00:00:00", 25.0, false, std::nullopt},
        {"00:00:01:00", std::nullopt, false, std::nullopt},
        {"00:00:01:00", 0.0, false, std::nullopt},
        {"00:00:01:00", -25.0, false, std::nullopt},
        {"00:00:01:00", std::numeric_limits<double>::infinity(), false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Timebase::timecodeToMs(c.label, c.fps, c.drop), c.expected)
            << "'" << c.label << "' at " << (c.fps ? std::to_string(*c.fps) : "absent")
            << (c.drop ? " DF" : "");
}

TEST(MarkerTime, DisplayTimecode) {
    EXPECT_EQ(Timebase::displayTimecode(3'723'004, 25.0), "01:02:03:00");
    EXPECT_EQ(Timebase::displayTimecode(3'723'004, std::nullopt), "62:03.004");
    EXPECT_EQ(Timebase::displayTimecode(-5, std::nullopt), "0:00.000");
    EXPECT_EQ(Timebase::displayTimecode(-5000, 25.0), "00:00:00:00");
    EXPECT_EQ(Timebase::displayTimecode(90'000'000, 25.0), "25:00:00:00");
    EXPECT_EQ(Timebase::displayTimecode(60'060, 29.97), "00:01:00:00") << "display is always non-drop";
    EXPECT_EQ(Timebase::displayTimecode(1234, 0.0), "0:01.234");
}

// Labels at every rate the application meets, around minute and ten-minute boundaries, agree with
// libavutil's timecode functions: the peer's label of frame n parses back to the time of frame n, and a
// non-drop label is what MarkerTime itself shows for that time.
TEST(MarkerTime, LabelsMatchLibavutilAcrossRates) {
    struct RateCase {
        const char* name;
        double fps;
        bool drop;
    };
    const RateCase rates[] = {
        {"23.976", 23.976, false},   {"24", 24, false}, {"25", 25, false}, {"29.97 DF", 29.97, true},
        {"29.97 NDF", 29.97, false}, {"30", 30, false}, {"50", 50, false}, {"59.94 DF", 59.94, true},
        {"59.94 NDF", 59.94, false}, {"60", 60, false},
    };
    const int minutes[] = {0, 1, 2, 9, 10, 11, 19, 20, 21, 59, 60, 61, 599, 600, 601, 1439, 1440, 1441, 1501};
    for (const auto& rate : rates) {
        const Rate tb = MarkerTime::timebase(rate.fps);
        const AVRational avRate{static_cast<int>(tb.num), static_cast<int>(tb.den)};
        const int flags = rate.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0;
        AVTimecode tc{};
        ASSERT_EQ(av_timecode_init(&tc, avRate, flags, 0, nullptr), 0) << rate.name;
        int checked = 0;
        for (int minute : minutes) {
            // The frame at the minute's first label, found by the peer.
            const std::string boundary = minuteLabel(minute, rate.drop);
            AVTimecode at{};
            ASSERT_EQ(av_timecode_init_from_string(&at, avRate, boundary.c_str(), nullptr), 0) << boundary;
            for (int delta = -3; delta <= 3; ++delta) {
                const int n = at.start + delta;
                if (n < 0) continue;
                char buffer[AV_TIMECODE_STR_SIZE];
                const std::string peer = av_timecode_make_string(&tc, buffer, n);
                const std::int64_t expectedMs = MarkerTime::ms(n, tb.num, tb.den);
                EXPECT_EQ(Timebase::timecodeToMs(peer, rate.fps, rate.drop), expectedMs)
                    << rate.name << " frame " << n << " label " << peer;
                if (!rate.drop) {
                    EXPECT_EQ(Timebase::smpteNonDrop(n, tb.num, tb.den), peer) << rate.name << " frame " << n;
                    EXPECT_EQ(Timebase::displayTimecode(expectedMs, rate.fps), peer)
                        << rate.name << " frame " << n;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 100) << rate.name;
    }
}

} // namespace
