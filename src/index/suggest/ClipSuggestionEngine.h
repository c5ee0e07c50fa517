#pragma once

#include "core/suggestions/ClipEvidence.h"
#include "core/media/SlowMotionVerdict.h"
#include "index/tables/logging/FieldValue.h"
#include "index/suggest/LogSuggestion.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
struct LogSelectorProfile;
}

namespace quillon::index {

// Gathers what the index knows of one clip into the evidence the suggestion composer reads.
struct ClipSuggestionEngine {
    // Confidence of a value found in the file or folder names, and the on-device confidence that
    // keeps such a value out.
    static constexpr double filenameConfidence = 0.7;
    static constexpr double digestConfidence = 0.55;
    static constexpr const char* digestNote = "flagged by the project digest";
    static constexpr double maxSlomoFPS = 1000;

    // Current values with content first, then each suggestion whose key has no values yet; the
    // values are then put into the evidence slots by field kind and key.
    static core::ClipEvidence buildEvidence(const std::map<std::string, FieldValue>& current,
                                            const std::vector<LogSuggestion>& suggestions,
                                            const core::LogSelectorProfile& profile,
                                            const std::optional<core::SlowMotionVerdict>& slomo);
};

} // namespace quillon::index
