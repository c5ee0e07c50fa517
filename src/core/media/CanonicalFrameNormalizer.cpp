#include "core/media/CanonicalFrameNormalizer.h"

namespace quillon::core {

ResolvedPerceptionFormat CanonicalFrameNormalizer::resolve(const std::optional<std::string>& overrideRaw,
                                                           const LogMetadataVerdict& metadataVerdict,
                                                           const LogPixelRungVerdict& pixelVerdict) {
    using Source = ResolvedPerceptionFormat::Source;
    using Pixel = LogPixelRungVerdict::Kind;
    if (overrideRaw) {
        ResolvedPerceptionFormat result;
        if (*overrideRaw != "off") result.format = logFormatFromString(*overrideRaw);
        result.source = Source::manualOverride;
        result.metadata = LogMetadataVerdict::ambiguous(LogMetadataVerdict::Ambiguity::notEvaluated);
        return result;
    }
    ResolvedPerceptionFormat result;
    result.metadata = metadataVerdict;
    if (metadataVerdict.isDecisive()) {
        result.format = metadataVerdict.logFormat();
        result.source = Source::metadata;
        return result;
    }
    switch (pixelVerdict.kind) {
    case Pixel::notLog:
        result.source = Source::assumed;
        break;
    case Pixel::notRun:
        result.source = Source::undetermined;
        break;
    case Pixel::log:
        if (metadataVerdict.ambiguity() == LogMetadataVerdict::Ambiguity::untrustedDisplayTag) {
            result.source = Source::undetermined;
            result.pixelConfidence = pixelVerdict.confidence;
            result.pixelSuggestion = pixelVerdict.format;
        } else {
            result.format = pixelVerdict.format;
            result.source = Source::heuristic;
            if (pixelVerdict.confidence > 0) result.pixelConfidence = pixelVerdict.confidence;
        }
        break;
    }
    return result;
}

} // namespace quillon::core
