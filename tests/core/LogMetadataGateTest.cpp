#include "core/media/LogCorrection.h"
#include "core/media/LogMetadataGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Verdict = LogMetadataVerdict;
using Ambiguity = Verdict::Ambiguity;
using Evidence = Verdict::NotLogEvidence;
using Facts = LogMetadataGate::Facts;

TEST(LogCorrectionTest, TransferTestsCompareLowerCasedAndMakesMapToTheirCurve) {
    struct Case {
        std::optional<std::string> text;
        bool logarithmic, hdr, sdrTag, unspecified;
    };
    const std::vector<Case> cases{
        {"LOG316", true, false, false, false},
        {"log_sqrt", true, false, false, false},
        {"logarithmic", false, false, false, false}, // equality, not containment
        {"smpte2084", false, true, false, false},
        {"arib-std-b67", false, true, false, false},
        {"HLG", false, true, false, false},
        {"bt709", false, false, true, false},
        {"iec61966-2-1 (sRGB)", false, false, true, false},
        {"bt1886", false, false, true, false},
        {"2", false, false, false, true},
        {"02", false, false, false, false},
        {"Unspecified", false, false, false, true},
        {"reserved", false, false, false, true},
        {"", false, false, false, false},
        {std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        const auto name = c.text.value_or("(absent)");
        EXPECT_EQ(LogCorrection::isLogarithmicTransfer(c.text), c.logarithmic) << name;
        EXPECT_EQ(LogCorrection::isHDRDisplayTransfer(c.text), c.hdr) << name;
        EXPECT_EQ(LogCorrection::isUntrustedSDRDisplayTag(c.text), c.sdrTag) << name;
        EXPECT_EQ(LogCorrection::isUnspecifiedCICP(c.text), c.unspecified) << name;
    }

    const std::vector<std::pair<std::optional<std::string>, std::optional<LogFormat>>> makes{
        {"SONY", LogFormat::slog3},      {"Panasonic", LogFormat::vlog}, {"FUJIFILM", LogFormat::flog},
        {"Shared Cam", LogFormat::redLogFilm}, // "red" anywhere in the make
        {"ARRI", LogFormat::logC3},      {"Canon", LogFormat::clog3},    {"DJI", LogFormat::dlog},
        {"Leica", std::nullopt},         {std::nullopt, std::nullopt},
    };
    for (const auto& [make, format] : makes)
        EXPECT_EQ(LogCorrection::formatForCameraMake(make), format) << make.value_or("(absent)");
}

TEST(LogMetadataGateTest, TheFirstRuleThatAppliesDecides) {
    struct Case {
        const char* what;
        Facts facts;
        Verdict verdict;
    };
    const std::vector<Case> cases{
        {"file name names a curve", {.fileName = "A001_SLOG3.MP4"}, Verdict::log(LogFormat::slog3)},
        {"colour tag value", {.extraTags = {{"com.example.GammaMode", "S-Log3"}}}, Verdict::log(LogFormat::slog3)},
        {"tag without a colour word is ignored",
         {.extraTags = {{"Owner", "S-Log3"}}},
         Verdict::ambiguous(Ambiguity::noColourMetadata)},
        {"a tag without a colour word falls through to the transfer",
         {.transfer = "log100", .extraTags = {{"Owner", "V-Log"}}},
         Verdict::log(LogFormat::generic)},
        {"a curve in one colour tag outranks a display curve in another",
         {.extraTags = {{"b.gamma", "rec709"}, {"a.PROFILE", "V-Log"}}},
         Verdict::log(LogFormat::vlog)},
        {"named generic log", {.codec = "Sony S-Log"}, Verdict::log(LogFormat::generic)},
        {"named linear", {.colorSpace = "scene-linear"}, Verdict::ambiguous(Ambiguity::unspecifiedCICP)},
        {"codec names Rec709", {.codec = "H.264 Rec709", .transfer = ""}, Verdict::notLog(Evidence::namedDisplayCurve)},
        {"logarithmic transfer", {.transfer = "log100"}, Verdict::log(LogFormat::generic)},
        {"PQ", {.transfer = "smpte2084"}, Verdict::notLog(Evidence::hdrTransfer)},
        {"HLG before the camera rule",
         {.transfer = "arib-std-b67", .primaries = "bt2020", .cameraMake = "Sony"},
         Verdict::notLog(Evidence::hdrTransfer)},
        {"delivery signature",
         {.transfer = "bt709", .primaries = "bt709", .bitDepth = 8, .colorRange = "tv"},
         Verdict::notLog(Evidence::deliverySignature)},
        {"ten-bit Rec.709 tag",
         {.transfer = "bt709", .primaries = "bt709", .bitDepth = 10, .colorRange = "tv"},
         Verdict::ambiguous(Ambiguity::untrustedDisplayTag)},
        {"full-range Rec.709 tag",
         {.transfer = "bt709", .primaries = "bt709", .bitDepth = 8, .colorRange = "pc"},
         Verdict::ambiguous(Ambiguity::untrustedDisplayTag)},
        {"SDR tag on wide primaries is not the camera rule",
         {.transfer = "bt709", .primaries = "bt2020", .cameraMake = "Sony"},
         Verdict::ambiguous(Ambiguity::untrustedDisplayTag)},
        {"wide primaries on a known camera",
         {.primaries = "bt2020", .cameraMake = "Canon"},
         Verdict::log(LogFormat::clog3)},
        {"BT.2100 primaries", {.primaries = "BT.2100", .cameraMake = "Panasonic"}, Verdict::log(LogFormat::vlog)},
        {"wide primaries on an unknown camera",
         {.primaries = "bt2020", .cameraMake = "Leica"},
         Verdict::ambiguous(Ambiguity::noColourMetadata)},
        {"unspecified transfer on wide primaries of a known camera",
         {.transfer = "unspecified", .primaries = "bt2020", .cameraMake = "Sony"},
         Verdict::log(LogFormat::slog3)},
        {"unspecified transfer", {.transfer = "unspecified"}, Verdict::ambiguous(Ambiguity::unspecifiedCICP)},
        {"unspecified primaries code", {.primaries = "2"}, Verdict::ambiguous(Ambiguity::unspecifiedCICP)},
        {"nothing known", {}, Verdict::ambiguous(Ambiguity::noColourMetadata)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogMetadataGate::verdict(c.facts), c.verdict) << c.what;
    }
}

TEST(LogMetadataGateTest, OnlyLogAndNotLogAreDecisive) {
    EXPECT_TRUE(Verdict::log(LogFormat::vlog).isDecisive());
    EXPECT_TRUE(Verdict::notLog(Evidence::hdrTransfer).isDecisive());
    for (const auto ambiguity : {Ambiguity::noColourMetadata, Ambiguity::untrustedDisplayTag,
                                 Ambiguity::unspecifiedCICP, Ambiguity::notEvaluated})
        EXPECT_FALSE(Verdict::ambiguous(ambiguity).isDecisive()) << static_cast<int>(ambiguity);
    EXPECT_EQ(Verdict(), Verdict::ambiguous(Ambiguity::notEvaluated));
}

} // namespace
} // namespace quillon::core
