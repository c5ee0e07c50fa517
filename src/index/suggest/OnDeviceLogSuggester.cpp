#include "index/suggest/OnDeviceLogSuggester.h"

#include "core/suggestions/LogFieldDefinition.h"
#include "core/common/Text.h"
#include "core/common/TextPhrase.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace quillon::index {

namespace {

// A synonym matches with two letters already; an option's own value needs three.
constexpr std::size_t kMinValueLength = 3;
constexpr std::size_t kMinSynonymLength = 2;

bool valueMatches(const std::string& normalizedText, const std::string& value) {
    return OnDeviceLogSuggester::normalizedLength(value) >= kMinValueLength &&
           OnDeviceLogSuggester::phraseMatches(normalizedText, value);
}

bool synonymMatches(const std::string& normalizedText, const std::string& synonym) {
    return OnDeviceLogSuggester::normalizedLength(synonym) >= kMinSynonymLength &&
           OnDeviceLogSuggester::phraseMatches(normalizedText, synonym);
}

const std::vector<std::string>* synonymsOf(const core::LogFieldDefinition& fieldDefinition, const std::string& value) {
    const auto it = fieldDefinition.synonyms.find(value);
    return it == fieldDefinition.synonyms.end() ? nullptr : &it->second;
}

} // namespace

std::string OnDeviceLogSuggester::normalizeText(std::string_view text) {
    return core::text::phraseNormalized(text);
}

std::size_t OnDeviceLogSuggester::normalizedLength(std::string_view text) {
    return core::text::phraseLength(text);
}

bool OnDeviceLogSuggester::phraseMatches(std::string_view normalizedText, std::string_view phrase) {
    return core::text::containsPhrase(normalizedText, phrase);
}

std::vector<std::int64_t> OnDeviceLogSuggester::orderedUnique(const std::vector<std::int64_t>& numbers) {
    std::vector<std::int64_t> out;
    std::unordered_set<std::int64_t> seen;
    for (const std::int64_t n : numbers)
        if (seen.insert(n).second) out.push_back(n);
    return out;
}

std::optional<LogSuggestion> OnDeviceLogSuggester::suggestAction(std::string_view text,
                                                                 const core::LogFieldDefinition& fieldDefinition) {
    if (!fieldDefinition.isClosed() || fieldDefinition.multiValue || fieldDefinition.options.size() < 3) return std::nullopt;
    const std::string normalized = normalizeText(text);

    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    const auto consider = [&](const std::string& value, std::size_t length) {
        // Only a strictly longer match replaces the best: ties keep the earlier candidate.
        if (!best || length > bestLength) {
            best = &value;
            bestLength = length;
        }
    };
    for (const core::LogOptionDefinition& option : fieldDefinition.options) {
        if (valueMatches(normalized, option.value)) consider(option.value, normalizedLength(option.value));
        if (const auto* synonyms = synonymsOf(fieldDefinition, option.value))
            for (const std::string& synonym : *synonyms)
                if (synonymMatches(normalized, synonym)) consider(option.value, normalizedLength(synonym));
    }
    if (!best) return std::nullopt;
    return LogSuggestion{fieldDefinition.key, FieldValue::scalar(*best), selectConfidence};
}

std::optional<LogSuggestion> OnDeviceLogSuggester::suggestMultiSelect(std::string_view text,
                                                                      const core::LogFieldDefinition& fieldDefinition) {
    if (!fieldDefinition.isClosed() || !fieldDefinition.multiValue || fieldDefinition.options.size() < 2) return std::nullopt;
    const std::string normalized = normalizeText(text);

    std::vector<std::string> selected;
    std::set<std::string> taken;
    for (const core::LogOptionDefinition& option : fieldDefinition.options) {
        bool matches = valueMatches(normalized, option.value);
        if (!matches)
            if (const auto* synonyms = synonymsOf(fieldDefinition, option.value))
                for (const std::string& synonym : *synonyms)
                    if ((matches = synonymMatches(normalized, synonym))) break;
        if (matches && taken.insert(core::text::lowerKey(option.value)).second)
            selected.push_back(option.value);
    }
    if (selected.empty()) return std::nullopt;
    return LogSuggestion{fieldDefinition.key, FieldValue::list(std::move(selected)), selectConfidence};
}

std::optional<LogSuggestion> OnDeviceLogSuggester::suggestPlayers(const std::vector<std::int64_t>& numbers,
                                                                  const std::vector<std::string>& ocrNames,
                                                                  const JerseyResolver& resolve,
                                                                  const core::LogFieldDefinition& fieldDefinition) {
    if (!fieldDefinition.multiValue) return std::nullopt;
    std::optional<std::set<std::string>> allowed;
    if (fieldDefinition.isClosed()) {
        allowed.emplace();
        for (const core::LogOptionDefinition& option : fieldDefinition.options)
            allowed->insert(core::text::lowerKey(option.value));
    }

    std::vector<std::string> names;
    std::set<std::string> taken;
    const auto take = [&](const std::string& name) {
        // An empty name is no player.
        if (core::text::trimmed(name).empty()) return;
        std::string key = core::text::lowerKey(name);
        if (allowed && allowed->count(key) == 0) return;
        if (taken.insert(std::move(key)).second) names.push_back(name);
    };
    for (const std::string& name : ocrNames)
        take(name);
    if (resolve)
        for (const std::int64_t number : numbers)
            for (const std::string& name : resolve(number))
                take(name);
    if (names.empty()) return std::nullopt;
    return LogSuggestion{fieldDefinition.key, FieldValue::list(std::move(names)), playersConfidence};
}

} // namespace quillon::index
