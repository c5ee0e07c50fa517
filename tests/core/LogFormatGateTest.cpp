#include "core/media/LogFormatGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Source = ResolvedPerceptionFormat::Source;

LogFormatGate::ClipResolution resolved(const std::string& id, std::optional<LogFormat> format, Source source) {
    LogFormatGate::ClipResolution clip;
    clip.id = AssetID(id);
    clip.resolution.format = format;
    clip.resolution.source = source;
    return clip;
}

TEST(LogFormatTest, RawValuesRoundTripExactlyAndLabelsFollowTheTable) {
    ASSERT_EQ(allLogFormats.size(), 18u);
    for (const auto format : allLogFormats)
        EXPECT_EQ(logFormatFromString(toString(format)), format) << toString(format);
    EXPECT_EQ(toString(LogFormat::redLogFilm), "redLogFilm");
    EXPECT_EQ(logFormatFromString("SLOG3"), std::nullopt);
    EXPECT_EQ(logFormatFromString(" slog3"), std::nullopt);
    EXPECT_EQ(displayLabel(LogFormat::slog3), "S-Log3");
    EXPECT_EQ(displayLabel(LogFormat::bmdFilmGen5), "BMD Film Gen5");
    EXPECT_EQ(displayLabel(LogFormat::appleLog), "Apple Log");
    EXPECT_EQ(displayLabel(LogFormat::generic), "Log");
    EXPECT_EQ(displayLabel(LogFormat::rec709), "Rec.709");
}

TEST(LogFormatTest, FreeTextNamesTheFirstFormatOfTheTokenTableAsAWholeWord) {
    struct Case {
        std::string text;
        std::optional<LogFormat> format;
        std::string_view token;
    };
    const std::vector<Case> cases{
        {"", std::nullopt, ""},
        {"A001_C002_S-LOG3.MOV", LogFormat::slog3, "s-log3"},
        {"slog3x", std::nullopt, ""},                        // a letter after the token breaks the word
        {"my c-log3 and rec709 grade", LogFormat::clog3, "c-log3"},
        {"Rec709 S-Log3", LogFormat::slog3, "s-log3"},       // table order, not text order
        {"logc", LogFormat::logC3, "logc"},
        {"LogC4", LogFormat::logC4, "logc4"},
        {"clog3", LogFormat::clog3, "clog3"},                // "clog" is not a word inside "clog3"
        {"Shot on ALEXA 35", LogFormat::logC4, "alexa 35"},
        {"nonlinear", std::nullopt, ""},
        {"scene-linear light", LogFormat::linear, "scene-linear"},
        {"R3D Log3G10", LogFormat::generic, "log3g10"},
        {"Sony S-Log", LogFormat::generic, "s-log"},
        {"éslog3", std::nullopt, ""},                        // a non-Latin letter counts as a letter
        {"1slog3", std::nullopt, ""},
        {"ÉCRAN S-LOG2 BT.1886", LogFormat::slog2, "s-log2"},
        {"xslog3 slog3", LogFormat::slog3, "slog3"},         // a failed occurrence does not end the search
        {"bt.1886", LogFormat::rec709, "bt.1886"},
    };
    for (const auto& c : cases) {
        const auto named = namedLogCurve(c.text);
        EXPECT_EQ(detectLogFormat(c.text), c.format) << c.text;
        EXPECT_EQ(named ? std::optional(named->format) : std::nullopt, c.format) << c.text;
        EXPECT_EQ(named ? named->token : std::string_view(), c.token) << c.text;
    }
}

TEST(LogFormatGateTest, OnlyAnEightBitLimitedRangeRec709StreamIsADeliverySignature) {
    struct Case {
        std::optional<std::int64_t> bitDepth;
        std::optional<std::string> range, primaries;
        bool delivery;
    };
    const std::vector<Case> cases{
        {std::nullopt, "TV", "bt709", true}, {8, "tv", "BT709", true},  {10, "tv", "bt709", false},
        {8, "pc", "bt709", false},           {8, std::nullopt, "bt709", false}, {8, "tv", std::nullopt, false},
        {8, "tv", "bt2020", false},          {0, "tv", "709", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogFormatGate::isDeliveryWhitelisted(c.bitDepth, c.range, c.primaries), c.delivery)
            << c.bitDepth.value_or(-1) << " " << c.range.value_or("-") << " " << c.primaries.value_or("-");
}

TEST(LogFormatGateTest, ResolvedCountsGroupByFormatAndSourceLargestFirstThenByRawText) {
    const std::vector<LogFormatGate::ClipResolution> clips{
        resolved("/a", LogFormat::vlog, Source::metadata),
        resolved("/b", LogFormat::clog3, Source::heuristic),
        resolved("/c", std::nullopt, Source::assumed),
        resolved("/d", LogFormat::vlog, Source::metadata),
        resolved("/e", LogFormat::clog3, Source::metadata),
        resolved("/f", LogFormat::appleLog, Source::manualOverride),
        resolved("/g", LogFormat::vlog, Source::metadata),
    };
    using Entry = LogFormatGate::ResolvedCount;
    EXPECT_EQ(LogFormatGate::resolvedCounts(clips),
              (std::vector<Entry>{
                  {LogFormat::vlog, Source::metadata, 3},
                  {std::nullopt, Source::assumed, 1}, // no format sorts as the empty text
                  {LogFormat::appleLog, Source::manualOverride, 1},
                  {LogFormat::clog3, Source::heuristic, 1}, // same format: order of first appearance
                  {LogFormat::clog3, Source::metadata, 1},
              }));
    EXPECT_TRUE(LogFormatGate::resolvedCounts({}).empty());
}

} // namespace
} // namespace quillon::core
