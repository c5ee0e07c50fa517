#include "core/suggestions/SuggestionComposer.h"

#include "core/palette/FieldKind.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/common/Text.h"

#include <map>

namespace quillon::core {

namespace {

constexpr std::string_view kDetailSeparator = " \u00B7 ";
constexpr std::string_view kClosing = ". Kept for review (interceptions/special teams are legitimate).";

struct PossessionLabels {
    std::optional<std::string> team;
    std::optional<std::string> side;
};

// The first "team=" and "side=" pairs of a row's detail text.
PossessionLabels possessionLabels(const std::string* detail) {
    PossessionLabels labels;
    if (detail == nullptr || detail->empty()) return labels;
    std::string_view rest(*detail);
    while (true) {
        const std::size_t cut = rest.find(kDetailSeparator);
        const std::string_view piece = rest.substr(0, cut);
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos && equals > 0 && equals + 1 < piece.size()) {
            const std::string name = text::lowercased(text::trimSpacesAndTabs(piece.substr(0, equals)));
            std::string value = text::trimSpacesAndTabs(piece.substr(equals + 1));
            if (!value.empty()) {
                if (name == "team" && !labels.team)
                    labels.team = std::move(value);
                else if (name == "side" && !labels.side)
                    labels.side = std::move(value);
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + kDetailSeparator.size());
    }
    return labels;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return text::caseFold(a) == text::caseFold(b);
}

} // namespace

std::vector<FieldSuggestion>
SuggestionComposer::possessionChecked(const std::vector<FieldSuggestion>& suggestions,
                                      const LogSelectorProfile& profile, const ClipEvidence& evidence,
                                      const std::optional<LogSuggestRequest>& request) {
    if (!request) return suggestions;
    const std::string loggedTeam = evidence.team ? text::trimSpacesAndTabs(*evidence.team) : std::string();
    const std::string loggedSide = evidence.side ? text::trimSpacesAndTabs(*evidence.side) : std::string();
    if (loggedTeam.empty() && loggedSide.empty()) return suggestions;

    const auto vocabulary = [&](std::string_view key) {
        std::set<std::string> words;
        if (const auto field = profile.field(key))
            for (const std::string& option : field->options)
                words.insert(text::lowercased(option));
        if (const auto fieldDefinition = request->field(key))
            for (const LogOptionDefinition& option : fieldDefinition->options)
                words.insert(text::lowercased(option.value));
        return words;
    };
    const std::set<std::string> teamWords = loggedTeam.empty() ? std::set<std::string>() : vocabulary("team");
    const std::set<std::string> sideWords = loggedSide.empty() ? std::set<std::string>() : vocabulary("side");
    if (teamWords.empty() && sideWords.empty()) return suggestions;

    const auto contradiction = [](const std::optional<std::string>& label, const std::string& logged,
                                  const std::set<std::string>& words) {
        return label && !logged.empty() && words.count(text::lowercased(*label)) != 0 &&
               !equalIgnoringCase(*label, logged);
    };

    std::vector<FieldSuggestion> out;
    out.reserve(suggestions.size());
    for (const FieldSuggestion& suggestion : suggestions) {
        const auto field = profile.field(suggestion.key);
        const auto fieldDefinition =
            field && (field->kind == FieldKind::subject || field->kind == FieldKind::players)
                ? request->field(suggestion.key)
                : std::nullopt;
        if (!fieldDefinition || fieldDefinition->rowDetails.empty()) {
            out.push_back(suggestion);
            continue;
        }
        std::map<std::string, const std::string*> details;
        for (const auto& [name, detailText] : fieldDefinition->rowDetails)
            details.emplace(text::lowercased(name), &detailText);

        std::vector<std::string> lines;
        for (const std::string& value : suggestion.values) {
            const auto it = details.find(text::lowercased(text::trimSpacesAndTabs(value)));
            const PossessionLabels labels = possessionLabels(it == details.end() ? nullptr : it->second);
            if (contradiction(labels.team, loggedTeam, teamWords))
                lines.push_back(value + " is rostered team=" + *labels.team +
                                " but this clip logged team=" + loggedTeam);
            if (contradiction(labels.side, loggedSide, sideWords))
                lines.push_back(value + " is rostered side=" + *labels.side +
                                " but this clip logged side=" + loggedSide);
        }
        if (lines.empty()) {
            out.push_back(suggestion);
            continue;
        }
        FieldSuggestion suspect = suggestion;
        // A confidence that is not a number is no smaller than the ceiling either.
        if (!(suspect.confidence <= possessionSuspectConfidence))
            suspect.confidence = possessionSuspectConfidence;
        std::string note(possessionMismatchMarker);
        note += " \u2014 ";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) note += "; ";
            note += lines[i];
        }
        note += kClosing;
        if (suggestion.note) note += " " + *suggestion.note;
        suspect.note = std::move(note);
        out.push_back(std::move(suspect));
    }
    return out;
}

} // namespace quillon::core
