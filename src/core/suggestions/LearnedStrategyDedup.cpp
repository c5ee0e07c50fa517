#include "core/suggestions/LearnedStrategy.h"

#include "core/palette/LookupResolver.h"
#include "core/common/Text.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

namespace quillon::core {

std::string_view toString(LearnedPerson::Role role) {
    switch (role) {
    case LearnedPerson::Role::athlete:
        return "athlete";
    case LearnedPerson::Role::coach:
        return "coach";
    }
    return "athlete";
}

std::optional<LearnedPerson::Role> learnedPersonRoleFromString(std::string_view raw) {
    if (raw == "athlete") return LearnedPerson::Role::athlete;
    if (raw == "coach") return LearnedPerson::Role::coach;
    return std::nullopt;
}

namespace {

// Count descending; equal counts by name in code point order after canonical composition.
std::vector<LearnedPerson> inPersonOrder(std::vector<LearnedPerson> people) {
    std::vector<std::pair<std::string, LearnedPerson>> keyed;
    keyed.reserve(people.size());
    for (LearnedPerson& p : people)
        keyed.emplace_back(text::nfc(p.name), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.count != b.second.count) return a.second.count > b.second.count;
        return a.first < b.first;
    });
    std::vector<LearnedPerson> out;
    out.reserve(keyed.size());
    for (auto& [key, p] : keyed)
        out.push_back(std::move(p));
    return out;
}

struct NameParts {
    std::string surname;
    std::string firstName;
};

// "Delta, Kappa" -> ("delta", "kappa"); without a comma the whole name is the surname.
NameParts splitName(std::string_view name) {
    const std::string lower = text::lowerKey(name);
    const std::size_t comma = lower.find(',');
    if (comma == std::string::npos) return {text::trimmed(lower), {}};
    return {text::trimmed(std::string_view(lower).substr(0, comma)),
            text::trimmed(std::string_view(lower).substr(comma + 1))};
}

} // namespace

std::vector<MergeSuggestion> LearnedStrategy::mergeSuggestions(std::int64_t maxDistance) const {
    const std::vector<LearnedPerson> ordered = inPersonOrder(people);
    std::vector<NameParts> parts;
    parts.reserve(ordered.size());
    for (const LearnedPerson& p : ordered)
        parts.push_back(splitName(p.name));

    std::set<std::string> absorbed; // names in canonical composition
    std::vector<MergeSuggestion> out;
    for (std::size_t a = 0; a < ordered.size(); ++a) {
        if (absorbed.count(text::nfc(ordered[a].name)) != 0) continue;
        for (std::size_t b = a + 1; b < ordered.size(); ++b) {
            if (absorbed.count(text::nfc(ordered[b].name)) != 0) continue;
            if (ordered[a].role != ordered[b].role) continue;
            if (parts[a].surname.empty() || parts[a].surname != parts[b].surname) continue;
            if (parts[a].firstName.empty() || parts[b].firstName.empty()) continue;
            const int d = LookupResolver::levenshtein(parts[a].firstName, parts[b].firstName);
            if (d > maxDistance) continue;
            absorbed.insert(text::nfc(ordered[b].name));
            out.push_back(MergeSuggestion{ordered[a].name, ordered[b].name,
                                          "same surname, " + std::to_string(d) + "-char difference"});
        }
    }
    return out;
}

std::vector<MergeSuggestion> LearnedStrategy::safeMerges() const {
    std::vector<MergeSuggestion> out;
    for (MergeSuggestion& m : mergeSuggestions(1))
        if (m.canonical.find(',') != std::string::npos && m.duplicate.find(',') != std::string::npos)
            out.push_back(std::move(m));
    return out;
}

LearnedStrategy LearnedStrategy::applying(const std::vector<MergeSuggestion>& merges) const {
    if (merges.empty()) return *this;

    std::unordered_map<std::string, std::string> canonicalOf; // by the duplicate's composed form
    for (const MergeSuggestion& m : merges)
        canonicalOf.emplace(text::nfc(m.duplicate), m.canonical);
    const auto renamed = [&](const std::string& name) -> const std::string& {
        auto it = canonicalOf.find(text::nfc(name));
        return it == canonicalOf.end() ? name : it->second;
    };

    LearnedStrategy out = *this;

    std::vector<LearnedPerson> grouped;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const LearnedPerson& p : people) {
        const std::string& name = renamed(p.name);
        auto [it, fresh] = groupOf.emplace(text::nfc(name), grouped.size());
        if (fresh)
            grouped.push_back(LearnedPerson{name, p.count, p.role});
        else
            grouped[it->second].count += p.count;
    }
    out.people = inPersonOrder(std::move(grouped));

    for (LearnedFile& file : out.files) {
        std::vector<std::string> players;
        std::set<std::string> seen;
        for (const std::string& player : file.players) {
            const std::string& name = renamed(player);
            if (seen.insert(text::nfc(name)).second) players.push_back(name);
        }
        file.players = std::move(players);
        if (file.passer) file.passer = renamed(*file.passer);
    }
    return out;
}

} // namespace quillon::core
