#include "core/media/LogMetadataGate.h"

#include "core/common/Text.h"
#include "core/media/LogCorrection.h"
#include "core/media/LogFormatGate.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace quillon::core {

namespace {

using Verdict = LogMetadataVerdict;

// The non-empty values of the tags whose name mentions colour, in the order of their names.
std::vector<std::string> colourRelevantValues(const std::map<std::string, std::string>& tags) {
    constexpr std::array<std::string_view, 14> kWords{"gamma",   "colour",   "color",    "transfer", "curve",
                                                      "tone",    "picture",  "profile",  "look",     "lut",
                                                      "logmode", "log_mode", "encoding", "gamut"};
    std::vector<std::string> values;
    for (const auto& [name, value] : tags) {
        if (value.empty()) continue;
        const std::string lower = text::lowercased(name);
        if (std::any_of(kWords.begin(), kWords.end(),
                        [&](std::string_view word) { return lower.find(word) != std::string::npos; }))
            values.push_back(value);
    }
    return values;
}

} // namespace

LogMetadataVerdict LogMetadataGate::verdict(const Facts& facts) {
    std::string joined;
    const auto append = [&](const std::string& part) {
        if (!joined.empty()) joined += ' ';
        joined += part;
    };
    for (const auto* part : {&facts.colorSpace, &facts.codec, &facts.fileName, &facts.transfer})
        if (*part) append(**part);
    for (const auto& value : colourRelevantValues(facts.extraTags))
        append(value);

    if (const auto named = namedLogCurve(joined)) {
        if (named->format == LogFormat::linear)
            return Verdict::ambiguous(Verdict::Ambiguity::unspecifiedCICP);
        if (named->format == LogFormat::rec709)
            return Verdict::notLog(Verdict::NotLogEvidence::namedDisplayCurve);
        return Verdict::log(named->format);
    }
    if (LogCorrection::isLogarithmicTransfer(facts.transfer)) return Verdict::log(LogFormat::generic);
    if (LogCorrection::isHDRDisplayTransfer(facts.transfer))
        return Verdict::notLog(Verdict::NotLogEvidence::hdrTransfer);
    const bool untrustedTag = LogCorrection::isUntrustedSDRDisplayTag(facts.transfer);
    const std::string primaries = facts.primaries ? text::lowercased(*facts.primaries) : std::string();
    const bool widePrimaries =
        primaries.find("2020") != std::string::npos || primaries.find("2100") != std::string::npos;
    if (widePrimaries && !untrustedTag) {
        if (const auto format = LogCorrection::formatForCameraMake(facts.cameraMake))
            return Verdict::log(*format);
    }
    if (untrustedTag) {
        if (LogFormatGate::isDeliveryWhitelisted(facts.bitDepth, facts.colorRange, facts.primaries))
            return Verdict::notLog(Verdict::NotLogEvidence::deliverySignature);
        return Verdict::ambiguous(Verdict::Ambiguity::untrustedDisplayTag);
    }
    if (LogCorrection::isUnspecifiedCICP(facts.transfer) || LogCorrection::isUnspecifiedCICP(facts.primaries))
        return Verdict::ambiguous(Verdict::Ambiguity::unspecifiedCICP);
    return Verdict::ambiguous(Verdict::Ambiguity::noColourMetadata);
}

} // namespace quillon::core
