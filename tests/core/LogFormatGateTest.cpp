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
