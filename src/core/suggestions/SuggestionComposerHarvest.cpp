#include "core/suggestions/SuggestionComposer.h"

#include "core/palette/FieldKind.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/suggestions/NarrativeHarvest.h"
#include "core/common/Text.h"

#include <algorithm>

namespace quillon::core {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

void SuggestionComposer::harvestNarrative(std::vector<FieldSuggestion>& suggestions,
                                          std::set<std::string>& emittedKeys,
                                          const LogSelectorProfile& profile, const ClipEvidence& evidence,
                                          const std::optional<LogSuggestRequest>& request) {
    if (!request) return;
    const std::string corpus = NarrativeHarvest::corpus(evidence.rationale, profile, evidence.extraFields);
    if (corpus.empty()) return;

    for (const FieldDef& field : profile.fields) {
        if (field.kind != FieldKind::players && field.kind != FieldKind::subject) continue;
        const auto fieldDefinition = request->field(field.key);
        if (!fieldDefinition) continue;
        const std::vector<std::string> candidates = NarrativeHarvest::candidateNames(*fieldDefinition);
        if (candidates.empty()) continue;

        std::vector<std::string> named = NarrativeHarvest::nameMatches(corpus, candidates);
        for (std::string& name :
             NarrativeHarvest::resolveJerseys(NarrativeHarvest::jerseyMentions(corpus), fieldDefinition->codeMap))
            named.push_back(std::move(name));

        const auto existing = std::find_if(suggestions.begin(), suggestions.end(),
                                           [&](const FieldSuggestion& s) { return s.key == field.key; });
        std::set<std::string> known;
        const auto know = [&](const std::vector<std::string>& values) {
            for (const std::string& value : values)
                known.insert(text::lowercased(text::trimSpacesAndTabs(value)));
        };
        if (const auto it = evidence.extraFields.find(field.key); it != evidence.extraFields.end())
            know(it->second);
        if (field.kind == FieldKind::players) know(evidence.players);
        if (existing != suggestions.end()) know(existing->values);

        std::vector<std::string> missing;
        for (std::string& name : named)
            if (known.insert(text::lowercased(name)).second) missing.push_back(std::move(name));
        if (missing.empty()) continue;

        if (existing == suggestions.end()) {
            suggestions.push_back(FieldSuggestion{
                field.key, field.label, std::move(missing), NarrativeHarvest::confidence,
                std::string(NarrativeHarvest::source), std::string(NarrativeHarvest::newSuggestionNote)});
            emittedKeys.insert(field.key);
            continue;
        }
        std::string note = joined(missing, ", ");
        note += NarrativeHarvest::extendedNoteSuffix;
        if (existing->note) note += " " + *existing->note;
        existing->values.insert(existing->values.end(), missing.begin(), missing.end());
        existing->note = std::move(note);
    }
}

} // namespace quillon::core
