#pragma once

#include "index/suggest/LogSuggestion.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {
struct LogFieldDefinition;
}

namespace quillon::index {

// Proposes log-field values from evidence already gathered (the clip's text, jersey numbers, names
// read on screen) without any model. Pure functions, callable from any thread; the gathering is
// Database::suggestLog.
struct OnDeviceLogSuggester {
    OnDeviceLogSuggester() = delete;

    static constexpr double selectConfidence = 0.5;
    static constexpr double playersConfidence = 0.7;

    // Names a jersey number stands for.
    using JerseyResolver = std::function<std::vector<std::string>(std::int64_t number)>;

    // Single-select (closed, single-valued, at least 3 options): the option whose value (3 or more
    // letters) or one of whose synonyms (2 or more) occurs in the text as a whole phrase; the longest
    // match wins, the first in option order on a tie. The proposal is always the option's own value.
    static std::optional<LogSuggestion> suggestAction(std::string_view text,
                                                      const core::LogFieldDefinition& fieldDefinition);
    // Multi-select (closed, multi-valued, at least 2 options): every option that matches as above, in
    // option order, each lower-cased value once.
    static std::optional<LogSuggestion> suggestMultiSelect(std::string_view text,
                                                           const core::LogFieldDefinition& fieldDefinition);
    // Players (multi-valued): the names read on screen, then each number's resolved names, in order;
    // limited to the options of a closed fieldDefinition; each name once without regard to case, as first written.
    static std::optional<LogSuggestion> suggestPlayers(const std::vector<std::int64_t>& numbers,
                                                       const std::vector<std::string>& ocrNames,
                                                       const JerseyResolver& resolve,
                                                       const core::LogFieldDefinition& fieldDefinition);

    // Matching primitives: the phrase form of a text (" goal 2nd half "), the number of its letter and
    // number characters, and whole-phrase containment in an already normalised text.
    static std::string normalizeText(std::string_view text);
    static std::size_t normalizedLength(std::string_view text);
    static bool phraseMatches(std::string_view normalizedText, std::string_view phrase);

    // The numbers without repeats, each at its first position.
    static std::vector<std::int64_t> orderedUnique(const std::vector<std::int64_t>& numbers);
};

} // namespace quillon::index
