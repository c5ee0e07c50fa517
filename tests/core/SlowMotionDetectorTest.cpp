#include "core/media/SlowMotionDetector.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

TEST(SlowMotionSignalTest, ParseRateReadsDecimalsAndFractionsOnly) {
    struct Case {
        std::optional<std::string> text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"30000/1001", 30000.0 / 1001.0},
        {" \t25 \t", 25.0},
        {"23.976", 23.976},
        {"50/2", 25.0},
        {"0x3C", 60.0}, // strtod reads hexadecimal
        {"1e2", 100.0},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"0/0", std::nullopt},
        {"1/0", std::nullopt},
        {"-24", std::nullopt},
        {"0", std::nullopt},
        {"24fps", std::nullopt},
        {"30000 / 1001", std::nullopt}, // the numerator "30000 " is unreadable and counts as 0
        {"30000/ 1001", std::nullopt},  // no white space before a number either
        {"30000/\t1001", std::nullopt},
        {"30000 /1001", std::nullopt},
        {"\n25", std::nullopt},
        {"25\n", std::nullopt},
        {"+25", 25.0},
        {"/25", std::nullopt},
        {"25/", std::nullopt},
        {"25/x", std::nullopt},
        {"24,5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e400", std::nullopt},
        {"inf/inf", std::nullopt},
        {"-30/-1", 30.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlowMotionSignal::parseRate(c.text), c.expected) << (c.text ? *c.text : "<absent>");
}

TEST(SlowMotionSignalTest, MeasuredAndEffectiveRates) {
    struct Case {
        SlowMotionSignal signal;
        std::optional<double> measured;
        std::optional<double> effective;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, std::nullopt},
        {{.durationSeconds = 25, .frameCount = 3000}, 120.0, 120.0},
        {{.durationSeconds = 0, .frameCount = 3000}, std::nullopt, std::nullopt},
        {{.durationSeconds = 25, .frameCount = 0}, std::nullopt, std::nullopt},
        {{.durationSeconds = -2, .frameCount = -50}, std::nullopt, std::nullopt},
        {{.nominalFPS = 25, .durationSeconds = 10, .frameCount = 600}, 60.0, 25.0},
        {{.nominalFPS = 25, .captureFPS = 100, .durationSeconds = 10, .frameCount = 600}, 60.0, 100.0},
        {{.containerFPS = 30}, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].signal.measuredFPS(), cases[i].measured) << i;
        EXPECT_EQ(cases[i].signal.effectiveFPS(), cases[i].effective) << i;
    }
}

TEST(SlowMotionDetectorTest, RulesInOrder) {
    using Tags = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        SlowMotionSignal signal;
        SlowMotionVerdict expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {false, 0, "No frame-rate metadata available.", std::nullopt}},
        {"tag beats a standard rate",
         {.nominalFPS = 24, .tags = Tags{{"comment", "Shot in SLOW MOTION"}}},
         {true, 0.95, "Metadata flags slow-motion capture (comment).", 24.0}},
        {"tag without any rate",
         {.tags = Tags{{"highspeed", "1"}}},
         {true, 0.95, "Metadata flags slow-motion capture (highspeed).", std::nullopt}},
        {"keyword split across key and value",
         {.tags = Tags{{"high", "speed"}}},
         {true, 0.95, "Metadata flags slow-motion capture (high).", std::nullopt}},
        {"first matching tag in key order",
         {.tags = Tags{{"b", "slomo"}, {"a", "overcrank"}, {"0", "nothing"}}},
         {true, 0.95, "Metadata flags slow-motion capture (a).", std::nullopt}},
        {"tags without keywords fall through",
         {.nominalFPS = 25, .tags = Tags{{"make", "Camera"}, {"slow", "mo"}}},
         {false, 0.9, "Standard frame rate 25 fps.", 25.0}},
        {"overcrank against the container",
         {.captureFPS = 120, .containerFPS = 30},
         {true, 0.9, "Captured at 120 fps for 30 fps playback (4.0× slower).", 120.0}},
        {"overcrank against the nominal rate",
         {.nominalFPS = 50, .captureFPS = 100},
         {true, 0.9, "Captured at 100 fps for 50 fps playback (2.0× slower).", 100.0}},
        {"container preferred to nominal",
         {.nominalFPS = 24, .captureFPS = 60, .containerFPS = 24},
         {true, 0.9, "Captured at 60 fps for 24 fps playback (2.5× slower).", 60.0}},
        {"container rate that vetoes the ratio",
         {.nominalFPS = 25, .captureFPS = 100, .containerFPS = 60},
         {true, 0.7, "Elevated frame rate 100 fps — likely overcrank.", 100.0}},
        {"fractional rates and ratio",
         {.captureFPS = 119.88, .containerFPS = 23.976},
         {true, 0.9, "Captured at 119.88 fps for 23.98 fps playback (5.0× slower).", 119.88}},
        {"ratio exactly 1.8",
         {.nominalFPS = 50, .captureFPS = 90},
         {true, 0.9, "Captured at 90 fps for 50 fps playback (1.8× slower).", 90.0}},
        {"zero container skips the ratio",
         {.captureFPS = 120, .containerFPS = 0},
         {true, 0.9, "High-speed capture at 120 fps.", 120.0}},
        {"measured rate",
         {.durationSeconds = 25, .frameCount = 3000},
         {true, 0.9, "High-speed capture at 120 fps.", 120.0}},
        {"exactly 120", {.nominalFPS = 120}, {true, 0.9, "High-speed capture at 120 fps.", 120.0}},
        {"exactly 90",
         {.nominalFPS = 90},
         {true, 0.7, "Elevated frame rate 90 fps — likely overcrank.", 90.0}},
        {"exactly 61",
         {.nominalFPS = 61},
         {false, 0.4, "Frame rate 61 fps is ambiguous (HFR or mild slo-mo).", 61.0}},
        {"59.94 is below the ambiguous band",
         {.nominalFPS = 59.94},
         {false, 0.9, "Standard frame rate 59.94 fps.", 59.94}},
        {"60.99", {.nominalFPS = 60.99}, {false, 0.9, "Standard frame rate 60.99 fps.", 60.99}},
        {"inside the ambiguous band",
         {.nominalFPS = 71.928},
         {false, 0.4, "Frame rate 71.93 fps is ambiguous (HFR or mild slo-mo).", 71.928}},
        {"label rounds to hundredths",
         {.nominalFPS = 23.976},
         {false, 0.9, "Standard frame rate 23.98 fps.", 23.976}},
        {"label rounds up to a whole rate",
         {.nominalFPS = 29.999},
         {false, 0.9, "Standard frame rate 30 fps.", 29.999}},
        {"label half away from zero",
         {.nominalFPS = 0.125},
         {false, 0.9, "Standard frame rate 0.13 fps.", 0.125}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlowMotionDetector::detect(c.signal), c.expected) << c.name;
}

TEST(SlowMotionVerdictJsonTest, RoundTripAndRequiredKeys) {
    const SlowMotionVerdict withRate{true, 0.9, "High-speed capture at 120 fps.", 120.0};
    const SlowMotionVerdict withoutRate{false, 0, "No frame-rate metadata available.", std::nullopt};

    const nlohmann::json a = withRate;
    EXPECT_EQ(a, nlohmann::json::parse(R"({"isSlowMotion":true,"confidence":0.9,
        "reason":"High-speed capture at 120 fps.","effectiveFPS":120.0})"));
    const nlohmann::json b = withoutRate;
    EXPECT_FALSE(b.contains("effectiveFPS"));
    EXPECT_EQ(a.get<SlowMotionVerdict>(), withRate);
    EXPECT_EQ(b.get<SlowMotionVerdict>(), withoutRate);

    EXPECT_EQ(
        nlohmann::json::parse(R"({"isSlowMotion":false,"confidence":1,"reason":"r","effectiveFPS":null})")
            .get<SlowMotionVerdict>(),
        (SlowMotionVerdict{false, 1, "r", std::nullopt}));

    for (const char* bad :
         {R"({"confidence":0.5,"reason":"r"})", R"({"isSlowMotion":true,"reason":"r"})",
          R"({"isSlowMotion":true,"confidence":0.5})", R"({"isSlowMotion":1,"confidence":0.5,"reason":"r"})",
          R"({"isSlowMotion":true,"confidence":"high","reason":"r"})",
          R"({"isSlowMotion":true,"confidence":0.5,"reason":"r","effectiveFPS":"120"})", R"([])"})
        EXPECT_THROW(nlohmann::json::parse(bad).get<SlowMotionVerdict>(), DecodingError) << bad;
}

} // namespace
} // namespace quillon::core
