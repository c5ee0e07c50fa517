#pragma once

#include "core/media/LogFormat.h"
#include "core/media/LogMetadataVerdict.h"

#include <optional>

namespace quillon::core {

// Which log curve a clip's frames are read from, and which rung of evidence decided it.
struct ResolvedPerceptionFormat {
    enum class Source { manualOverride, metadata, heuristic, assumed, undetermined };

    std::optional<LogFormat> format = std::nullopt; // none: frames as recorded
    Source source = Source::undetermined;
    LogMetadataVerdict metadata{};            // the metadata verdict the decision saw
    std::optional<double> pixelConfidence = std::nullopt;  // the pixel rung's, when reported
    std::optional<LogFormat> pixelSuggestion = std::nullopt; // a pixel curve that was offered but not adopted

    bool isUndetermined() const { return source == Source::undetermined; }

    bool operator==(const ResolvedPerceptionFormat&) const = default;
};

} // namespace quillon::core
