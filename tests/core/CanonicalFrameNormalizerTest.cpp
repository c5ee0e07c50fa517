#include "core/media/CanonicalFrameNormalizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Verdict = LogMetadataVerdict;
using Ambiguity = Verdict::Ambiguity;
using Pixel = LogPixelRungVerdict;
using Source = ResolvedPerceptionFormat::Source;

TEST(CanonicalFrameNormalizerTest, TheStrongestRungDecidesAndAnUntrustedTagOnlyGetsASuggestion) {
    const auto notEvaluated = Verdict::ambiguous(Ambiguity::notEvaluated);
    const auto noColour = Verdict::ambiguous(Ambiguity::noColourMetadata);
    const auto untrusted = Verdict::ambiguous(Ambiguity::untrustedDisplayTag);
    struct Case {
        const char* what;
        std::optional<std::string> override;
        Verdict metadata;
        Pixel pixel;
        ResolvedPerceptionFormat expected;
    };
    const std::vector<Case> cases{
        {"off beats metadata and pixels", "off", Verdict::log(LogFormat::slog3), Pixel::log(LogFormat::vlog, 0.9),
         {.format = std::nullopt, .source = Source::manualOverride, .metadata = notEvaluated}},
        {"override names its format", "vlog", Verdict::notLog(Verdict::NotLogEvidence::hdrTransfer), Pixel::notLog(),
         {.format = LogFormat::vlog, .source = Source::manualOverride, .metadata = notEvaluated}},
        {"override raw values are case-sensitive", "VLOG", noColour, Pixel::notRun(),
         {.format = std::nullopt, .source = Source::manualOverride, .metadata = notEvaluated}},
        {"metadata log beats pixels", std::nullopt, Verdict::log(LogFormat::slog3), Pixel::log(LogFormat::vlog, 0.9),
         {.format = LogFormat::slog3, .source = Source::metadata, .metadata = Verdict::log(LogFormat::slog3)}},
        {"metadata not log beats pixels", std::nullopt, Verdict::notLog(Verdict::NotLogEvidence::namedDisplayCurve),
         Pixel::log(LogFormat::vlog, 0.9),
         {.format = std::nullopt, .source = Source::metadata,
          .metadata = Verdict::notLog(Verdict::NotLogEvidence::namedDisplayCurve)}},
        {"ambiguous, pixels say not log", std::nullopt, noColour, Pixel::notLog(),
         {.format = std::nullopt, .source = Source::assumed, .metadata = noColour}},
        {"ambiguous, pixels did not run", std::nullopt, untrusted, Pixel::notRun(),
         {.format = std::nullopt, .source = Source::undetermined, .metadata = untrusted}},
        {"ambiguous, pixels name a curve", std::nullopt, noColour, Pixel::log(LogFormat::vlog, 0.82),
         {.format = LogFormat::vlog, .source = Source::heuristic, .metadata = noColour, .pixelConfidence = 0.82}},
        {"a zero confidence is not reported", std::nullopt, noColour, Pixel::log(LogFormat::vlog, 0),
         {.format = LogFormat::vlog, .source = Source::heuristic, .metadata = noColour}},
        {"untrusted display tag: suggestion only", std::nullopt, untrusted, Pixel::log(LogFormat::slog3, 0.9),
         {.format = std::nullopt, .source = Source::undetermined, .metadata = untrusted, .pixelConfidence = 0.9,
          .pixelSuggestion = LogFormat::slog3}},
        {"untrusted display tag keeps even a zero confidence", std::nullopt, untrusted, Pixel::log(LogFormat::slog3, 0),
         {.format = std::nullopt, .source = Source::undetermined, .metadata = untrusted, .pixelConfidence = 0.0,
          .pixelSuggestion = LogFormat::slog3}},
    };
    for (const auto& c : cases) {
        const auto resolved = CanonicalFrameNormalizer::resolve(c.override, c.metadata, c.pixel);
        EXPECT_EQ(resolved, c.expected) << c.what;
        EXPECT_EQ(resolved.isUndetermined(), c.expected.source == Source::undetermined) << c.what;
    }
}

} // namespace
} // namespace quillon::core
