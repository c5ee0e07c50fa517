#include "core/suggestions/SuggestionComposer.h"

#include "core/palette/LogSelectorProfile.h"
#include "core/rename/RenameCompressor.h"
#include "core/common/Text.h"

#include <algorithm>
#include <array>

namespace quillon::core {

namespace {

constexpr std::array<std::string_view, 3> kHighlights{"touchdown", "interception", "fumble"};
constexpr std::int64_t kNameByteBudget = 240;
constexpr std::string_view kUntitled = "Untitled";

bool isHighlight(std::string_view action) {
    return std::find(kHighlights.begin(), kHighlights.end(), action) != kHighlights.end();
}

// The field's first synonym for the value (short ones upper-cased), else the value with hyphens as spaces.
std::string token(const LogSelectorProfile& profile, std::string_view key, const std::string& value) {
    if (const auto field = profile.field(key)) {
        const auto it = field->synonyms.find(value);
        if (it != field->synonyms.end() && !it->second.empty()) {
            const std::string& synonym = it->second.front();
            return text::graphemeCount(synonym) < 4 ? text::uppercased(synonym) : synonym;
        }
    }
    std::string out = value;
    std::replace(out.begin(), out.end(), '-', ' ');
    return out;
}

} // namespace

std::string SuggestionComposer::suggestedFilename(const LogSelectorProfile& profile,
                                                  const ClipEvidence& evidence,
                                                  const std::optional<std::string>& ext) {
    std::vector<std::string> parts;
    for (const std::string& action : evidence.actions)
        if (isHighlight(action)) parts.push_back(token(profile, "action", action));
    if (!evidence.players.empty()) {
        std::string players;
        for (std::size_t i = 0; i < evidence.players.size(); ++i) {
            if (i > 0) players += ", ";
            players += evidence.players[i];
        }
        parts.push_back(std::move(players));
    }
    if (evidence.passer) parts.push_back("from " + *evidence.passer);
    for (const std::string& action : evidence.actions)
        if (!isHighlight(action)) parts.push_back(token(profile, "action", action));
    if (evidence.side) parts.push_back(token(profile, "side", *evidence.side));
    if (evidence.shot) parts.push_back(token(profile, "shot", *evidence.shot));
    if (evidence.good == true) parts.emplace_back("GREAT");
    if (evidence.slomo && evidence.slomo->isSlowMotion) parts.emplace_back("SLOMO");
    for (const std::string& keyword : evidence.keywords)
        parts.push_back(keyword);

    std::string spaced;
    for (const std::string& part : parts) {
        std::string trimmedPart = text::trimSpacesAndTabs(part);
        if (trimmedPart.empty()) continue;
        if (!spaced.empty()) spaced += ' ';
        spaced += trimmedPart;
    }
    // One pass of two spaces to one, as a plain replace does.
    std::string name;
    name.reserve(spaced.size());
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        name += spaced[i];
        if (spaced[i] == ' ' && i + 1 < spaced.size() && spaced[i + 1] == ' ') ++i;
    }
    name = text::trimSpacesAndTabs(name);
    if (name.empty()) name = kUntitled;

    const bool hasExt = ext && !ext->empty();
    const std::int64_t budget = kNameByteBudget - (hasExt ? static_cast<std::int64_t>(ext->size()) + 1 : 0);
    name = RenameCompressor::truncateAtWordBoundary(name, budget);
    if (name.empty()) name = kUntitled;
    if (hasExt) name += "." + *ext;
    return name;
}

} // namespace quillon::core
