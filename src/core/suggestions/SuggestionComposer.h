#pragma once

#include "core/suggestions/ClipEvidence.h"
#include "core/suggestions/ClipSuggestion.h"
#include "core/suggestions/FieldSuggestion.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct FieldDef;
struct LogSelectorProfile;
struct LogSuggestRequest;

// Turns the evidence of one clip into suggestions for the fields of one logging profile. Pure.
struct SuggestionComposer {
    static constexpr double overcrankSuggestFloor = 0.9;
    static constexpr double possessionSuspectConfidence = 0.35;
    static constexpr std::string_view possessionMismatchMarker = "\u26A0 Possession mismatch";

    static ClipSuggestion compose(const LogSelectorProfile& profile, const ClipEvidence& evidence,
                                  const std::optional<std::string>& ext, double minConfidence,
                                  const std::optional<LogSuggestRequest>& request);

    // The values mapped onto the options (trimmed, case-insensitive), each once ignoring case; a value
    // that is no option stands as given only when `allowNew`. With no options every value stands.
    static std::vector<std::string> foldToOptions(const std::vector<std::string>& values,
                                                  const std::vector<std::string>& options, bool allowNew);
    // The suggestion for a field the model filled directly, read by the field's kind; empty when the
    // kind takes none of the values (or is filled by its own step).
    static std::optional<FieldSuggestion> modelFieldSuggestion(const FieldDef& field,
                                                               const std::vector<std::string>& raw);
    // The profile's "slomo" field when it is a toggle.
    static std::optional<FieldDef> captureSpeedToggle(const LogSelectorProfile& profile);
    // "flagged" or "rejected" for a word of approval or refusal; empty for any other word.
    static std::optional<std::string> flagWord(std::string_view word);

    // Names the model wrote in its prose but left out of the name fields, appended or merged in place.
    static void harvestNarrative(std::vector<FieldSuggestion>& suggestions,
                                 std::set<std::string>& emittedKeys, const LogSelectorProfile& profile,
                                 const ClipEvidence& evidence,
                                 const std::optional<LogSuggestRequest>& request);

    // The same suggestions in the same order; those whose possession contradicts the evidence are
    // lowered and get a note.
    static std::vector<FieldSuggestion> possessionChecked(const std::vector<FieldSuggestion>& suggestions,
                                                          const LogSelectorProfile& profile,
                                                          const ClipEvidence& evidence,
                                                          const std::optional<LogSuggestRequest>& request);

    // A file name built from the evidence; never empty. `ext` is without the dot.
    static std::string suggestedFilename(const LogSelectorProfile& profile, const ClipEvidence& evidence,
                                         const std::optional<std::string>& ext);
};

} // namespace quillon::core
