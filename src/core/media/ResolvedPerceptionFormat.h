#pragma once

#include "core/media/LogFormat.h"

#include <optional>

namespace quillon::core {

// How a clip's log curve was decided, as far as its readers here use it.
struct ResolvedPerceptionFormat {
    enum class Source { manualOverride, metadata, heuristic, assumed, undetermined };

    std::optional<LogFormat> format;
    Source source = Source::undetermined;
    std::optional<double> pixelConfidence;
    std::optional<LogFormat> pixelSuggestion;

    bool operator==(const ResolvedPerceptionFormat&) const = default;
};

} // namespace quillon::core
