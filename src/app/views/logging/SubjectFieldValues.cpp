#include "app/views/logging/SubjectFieldValues.h"

#include "core/common/Text.h"
#include "core/subjects/Entity.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quillon::app {

std::vector<std::string> SubjectFieldValues::applyDisplayOrder(const std::vector<std::string>& names,
                                                               const std::vector<std::string>& reference) {
    if (names.empty() || reference.empty()) return names;
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < reference.size(); ++i) position.try_emplace(core::text::lowercased(reference[i]), i);
    std::vector<std::pair<std::optional<std::size_t>, std::string>> keyed;
    keyed.reserve(names.size());
    for (const std::string& name : names) {
        const auto found = position.find(core::text::lowercased(name));
        keyed.emplace_back(found == position.end() ? std::nullopt : std::optional(found->second), name);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.has_value() != b.first.has_value()) return a.first.has_value();
        return a.first && *a.first < *b.first;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& entry : keyed) out.push_back(std::move(entry.second));
    return out;
}

SubjectFieldValues::Shown SubjectFieldValues::shown(const std::vector<std::string>& names, bool expanded) {
    if (expanded || names.size() <= collapsedCount) return {names, 0};
    return {std::vector<std::string>(names.begin(), names.begin() + collapsedCount), names.size() - collapsedCount};
}

bool SubjectFieldValues::isConfirmed(std::string_view name, const std::optional<std::set<std::string>>& confirmed) {
    return confirmed && confirmed->count(core::text::lowercased(name)) != 0;
}

index::FieldValue SubjectFieldValues::removing(const FieldValue& value, const std::string& name) {
    auto names = value.listForm();
    std::erase(names, name);
    return names.empty() ? FieldValue::cleared() : FieldValue::list(std::move(names));
}

std::optional<index::FieldValue> SubjectFieldValues::adding(const FieldValue& value, const std::vector<std::string>& names) {
    const auto stored = value.listForm();
    auto working = stored;
    for (const std::string& handed : names) {
        std::string name = core::text::trimmed(handed);
        if (name.empty()) continue;
        const std::string key = core::text::lowercased(name);
        const bool present = std::any_of(working.begin(), working.end(),
                                         [&](const std::string& w) { return core::text::lowercased(w) == key; });
        if (!present) working.push_back(std::move(name));
    }
    if (working == stored) return std::nullopt;
    return FieldValue::list(std::move(working));
}

std::string SubjectFieldValues::removeHelp(std::string_view name, bool confirmed) {
    return "Remove \u201C" + std::string(name) +
           (confirmed ? "\u201D from this clip (unlinks the subject + drops the tag)" : "\u201D");
}

std::string_view SubjectFieldValues::entitySymbol(std::string_view kind) {
    if (kind == core::Entity::kindPerson) return "person.crop.square";
    if (kind == core::Entity::kindPlace) return "mappin.and.ellipse";
    return "shippingbox";
}

} // namespace quillon::app
