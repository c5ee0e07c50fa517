#include "core/timeline/Timebase.h"
#include "core/timeline/MarkerTime.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <limits>
#include <optional>
#include <string>
#include <vector>

using quillon::core::MarkerTime;
using quillon::core::Timebase;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(MarkerTime, NominalRate) {
    struct Case {
        std::int64_t num, den, expected;
    };
    const std::vector<Case> cases = {
        {30000, 1001, 30}, {24000, 1001, 24}, {60000, 1001, 60}, {25, 1, 25},
        {3, 2, 2},         {5, 2, 3},         {1, 3, 1},         {0, 1, 1},
        {25, 0, 1},        {-30, 1, 1},       {kMax, 1, kMax},   {kMax, kMax, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerTime::nominalRate(c.num, c.den), c.expected) << c.num << "/" << c.den;
}

TEST(MarkerTime, MillisecondsAndFramesRoundHalvesAwayFromZero) {
    struct Case {
        std::int64_t value, num, den, frames, ms;
    };
    // frames: value as milliseconds; ms: value as a frame count.
    const std::vector<Case> cases = {
        {1000, 30000, 1001, 30, 33367}, // 29.97 frames; 1000 frames = 33366.67 ms
        {1, 30000, 1001, 0, 33},        // 0.03 frames; 33.37 ms
        {30, 30000, 1001, 1, 1001},     // 0.899 frames; exactly 1001 ms
        {500, 1, 1, 1, 500000},         // 0.5 frames rounds up
        {-500, 1, 1, -1, -500000},      // -0.5 frames rounds away from zero
        {1, 2000, 1, 2, 1},             // 0.5 ms rounds up
        {-1, 2000, 1, -2, -1},          // -0.5 ms rounds away from zero
        {1000, 0, 1, 0, 0},             // no rate
        {1000, 25, -1, 0, 0},
        {kMax, 1000, 1, kMax, kMax}, // beyond the range saturates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkerTime::frames(c.value, c.num, c.den), c.frames)
            << c.value << " @ " << c.num << "/" << c.den;
        EXPECT_EQ(MarkerTime::ms(c.value, c.num, c.den), c.ms) << c.value << " @ " << c.num << "/" << c.den;
    }
}

TEST(MarkerTime, RationalSeconds) {
    EXPECT_EQ(MarkerTime::rationalSeconds(33, 30000, 1001), "1001/30000s");
    EXPECT_EQ(MarkerTime::rationalSeconds(0, 30000, 1001), "0/30000s");
    EXPECT_EQ(MarkerTime::rationalSeconds(2000, 25, 1), "50/25s");
    EXPECT_EQ(MarkerTime::rationalSeconds(-1000, 25, 1), "-25/25s");
    // frames * den beyond 64 bits is still printed exactly.
    EXPECT_EQ(MarkerTime::rationalSeconds(kMax, std::int64_t{1} << 62, std::int64_t{1} << 61),
              "42535295865117308818365541467029504/4611686018427387904s");
}

TEST(Timebase, RationalInitialiser) {
    struct Case {
        std::int64_t num, den;
        bool wantDrop;
        std::int64_t expectNum, expectDen;
        bool expectDrop;
    };
    const std::vector<Case> cases = {
        {30000, 1001, true, 30000, 1001, true},   {60000, 1001, true, 60000, 1001, true},
        {24000, 1001, true, 24000, 1001, false}, // 24 is not a multiple of 15
        {30000, 1000, true, 30000, 1000, false}, // the denominator is not 1001
        {30000, 1001, false, 30000, 1001, false}, {0, -5, true, 1, 1, false},
        {15000, 1001, true, 15000, 1001, true},
    };
    for (const auto& c : cases) {
        const Timebase t(c.num, c.den, c.wantDrop);
        EXPECT_EQ(t.num, c.expectNum);
        EXPECT_EQ(t.den, c.expectDen);
        EXPECT_EQ(t.isDropFrame, c.expectDrop) << c.num << "/" << c.den;
    }
}

TEST(Timebase, FpsInitialiser) {
    struct Case {
        std::optional<double> fps;
        bool wantDrop;
        Timebase expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {29.97, true, Timebase(30000, 1001, true)},
        {29.970029, true, Timebase(30000, 1001, true)},
        {29.97, false, Timebase(30000, 1001, false)},
        {59.94, true, Timebase(60000, 1001, true)},
        {23.976, true, Timebase(24000, 1001, false)},
        {23.98, true, Timebase(24000, 1001, false)},
        {25.0, true, Timebase(25, 1, false)},
        {30.0, true, Timebase(30, 1, false)},
        {24.0, false, Timebase(24, 1, false)},
        {50.0, false, Timebase(50, 1, false)},
        {0.4, false, Timebase(1, 1, false)},
        {29.9, true, Timebase(30, 1, false)},
        {0.0, true, Timebase(1000, 1, false)},
        {-25.0, false, Timebase(1000, 1, false)},
        {std::nullopt, true, Timebase(1000, 1, false)},
        {nan, true, Timebase(1000, 1, false)},
        {inf, false, Timebase(1000, 1, false)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Timebase(c.fps, c.wantDrop), c.expected) << c.fps.value_or(-1);
}

TEST(Timebase, DerivedNames) {
    const Timebase df(30000, 1001, true);
    EXPECT_EQ(df.nominalRate(), 30);
    EXPECT_EQ(df.droppedNumbersPerMinute(), 2);
    EXPECT_EQ(Timebase(60000, 1001, true).droppedNumbersPerMinute(), 4);
    EXPECT_EQ(df.nonDrop(), Timebase(30000, 1001, false));
    EXPECT_EQ(df.fcpxmlTCFormat(), "DF");
    EXPECT_EQ(df.nonDrop().fcpxmlTCFormat(), "NDF");
    EXPECT_EQ(df.edlFCM(), "FCM: DROP FRAME");
    EXPECT_EQ(df.nonDrop().edlFCM(), "FCM: NON-DROP FRAME");
    EXPECT_EQ(df.nonDrop().droppedNumbersPerMinute(), 0);
    EXPECT_EQ(df.rationalSecondsOfFrames(1), "1001/30000s");
    EXPECT_EQ(df.rationalSeconds(1001), "30030/30000s");
    EXPECT_EQ(df.frames(std::int64_t{1001}), 30);
    EXPECT_EQ(df.ms(std::int64_t{30}), 1001);
}

TEST(Timebase, Labels) {
    struct Case {
        Timebase tb;
        std::int64_t frames;
        std::string label;
    };
    const Timebase df30(30000, 1001, true), ndf30(30000, 1001, false), df60(60000, 1001, true),
        pal(25, 1, false);
    const std::vector<Case> cases = {
        {df30, 0, "00:00:00;00"},      {df30, 1799, "00:00:59;29"},
        {df30, 1800, "00:01:00;02"},   {df30, 17982, "00:10:00;00"},
        {df30, 17981, "00:09:59;29"},  {df30, 107892, "01:00:00;00"},
        {df30, -5, "00:00:00;00"},     {ndf30, 1800, "00:01:00:00"},
        {df60, 3600, "00:01:00;04"},   {df60, 35964, "00:10:00;00"},
        {df60, 215784, "01:00:00;00"}, {pal, 25 * 3600 * 100, "100:00:00:00"},
        {pal, 1, "00:00:00:01"},       {Timebase(std::nullopt, false), 61001, "00:01:01:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tb.label(c.frames), c.label) << c.frames;
        if (c.frames >= 0) {
            EXPECT_EQ(c.tb.frames(c.label), c.frames) << c.label;
        }
    }
    EXPECT_EQ(df30.labelOfMs(60060), "00:01:00;02");
}

TEST(Timebase, ParsingAcceptsAndRefuses) {
    const Timebase df30(30000, 1001, true), pal(25, 1, false);
    struct Case {
        std::string label;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> palCases = {
        {"00:00:01:00", 25},
        {"1:2:3:4", (3600 + 120 + 3) * 25 + 4},
        {" \t00:00:01:00 ", 25},
        {"00;00;01;00", 25},
        {"+00:00:01:+01", 26},
        {"00::00:01:00", 25},
        {":00:00:01:00:", 25},
        {"-0:00:00:00", 0},
        {"00:00:01", std::nullopt},
        {"00:00:00:01:00", std::nullopt},
        {"00: 00:01:00", std::nullopt},
        {"00:60:00:00", std::nullopt},
        {"00:00:60:00", std::nullopt},
        {"00:00:00:25", std::nullopt},
        {"-1:00:00:00", std::nullopt},
        {"00:00:00:-1", std::nullopt},
        {"00:00:0x:00", std::nullopt},
        {"00:00:00:00\n", std::nullopt},
        {"", std::nullopt},
        {"+:00:00:00", std::nullopt},
        {"99999999999999999999:00:00:00", std::nullopt},
        {"9223372036854775807:00:00:00", std::nullopt},
        {"٠١:00:00:00", std::nullopt},
    };
    for (const auto& c : palCases)
        EXPECT_EQ(pal.frames(c.label), c.expected) << "'" << c.label << "'";
    // The separator is not checked against the mode; skipped drop-frame numbers map by the formula.
    EXPECT_EQ(df30.frames("00:01:00:02"), 1800);
    EXPECT_EQ(df30.frames("00:01:00;00"), 1798);
    EXPECT_EQ(df30.ms("00:01:00;02"), df30.ms(std::int64_t{1800}));
    EXPECT_EQ(pal.ms("bad"), std::nullopt);
}

TEST(Timebase, LabelHours) {
    EXPECT_EQ(Timebase(60000, 1001, true).framesAtLabelHour(1), 215784);
    EXPECT_EQ(Timebase(30000, 1001, true).framesAtLabelHour(1), 107892);
    EXPECT_EQ(Timebase(30000, 1001, false).framesAtLabelHour(1), 108000);
    EXPECT_EQ(Timebase(25, 1, false).framesAtLabelHour(-3), 0);
    EXPECT_EQ(Timebase(30000, 1001, true).framesAtLabelHour(kMax), kMax) << "saturates";
    for (std::int64_t h : {0, 1, 2, 10, 23, 24, 99}) {
        const Timebase df(30000, 1001, true);
        EXPECT_EQ(df.frames(df.label(df.framesAtLabelHour(h))), df.framesAtLabelHour(h));
        EXPECT_EQ(df.label(df.framesAtLabelHour(h)), (h < 10 ? "0" : "") + std::to_string(h) + ":00:00;00");
    }
}

TEST(Timebase, ExtremeCountsDoNotOverflow) {
    const Timebase pal(25, 1, false);
    const std::string top = pal.label(kMax);
    EXPECT_EQ(pal.frames(top), kMax);
    const Timebase df(30000, 1001, true);
    EXPECT_FALSE(df.label(kMax).empty());
    EXPECT_EQ(df.frames(df.label(kMax / 2)), kMax / 2);
}

// Drop-frame labels and their parsing agree with libavutil's timecode functions.
TEST(Timebase, DropFrameMatchesLibavutil) {
    struct Rate {
        std::int64_t num;
        bool drop;
    };
    for (const Rate rate : {Rate{30000, true}, Rate{60000, true}, Rate{30000, false}, Rate{60000, false}}) {
        const Timebase tb(rate.num, 1001, rate.drop);
        const std::int64_t r = tb.nominalRate();
        const std::int64_t d = tb.droppedNumbersPerMinute();
        const std::int64_t perMinute = r * 60 - d;
        const std::int64_t perTen = r * 600 - 9 * d;
        // Around every minute and ten-minute boundary of the first hour and a half, and some hours on.
        std::vector<std::int64_t> frames;
        for (std::int64_t ten = 0; ten <= 9; ++ten) {
            for (std::int64_t minute = 0; minute < 10; ++minute) {
                const std::int64_t start =
                    ten * perTen + (minute == 0 ? 0 : r * 60 + (minute - 1) * perMinute);
                for (std::int64_t delta = -2; delta <= 2; ++delta)
                    if (start + delta >= 0) frames.push_back(start + delta);
            }
        }
        for (std::int64_t hours : {2, 10, 23, 24, 25, 99})
            frames.push_back(tb.framesAtLabelHour(hours) + 7);
        AVTimecode tc{};
        ASSERT_EQ(av_timecode_init(&tc, AVRational{static_cast<int>(rate.num), 1001},
                                   rate.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0, nullptr),
                  0);
        for (std::int64_t n : frames) {
            char buffer[AV_TIMECODE_STR_SIZE];
            const std::string peer = av_timecode_make_string(&tc, buffer, static_cast<int>(n));
            ASSERT_EQ(tb.label(n), peer) << rate.num << (rate.drop ? " DF" : " NDF") << " frame " << n;
            AVTimecode parsed{};
            ASSERT_EQ(av_timecode_init_from_string(&parsed, AVRational{static_cast<int>(rate.num), 1001},
                                                   peer.c_str(), nullptr),
                      0);
            EXPECT_EQ(tb.frames(peer), parsed.start) << peer;
            EXPECT_EQ(tb.frames(peer), n) << peer;
        }
    }
}

} // namespace
