#include "core/projects/ClipProject.h"

#include "core/subjects/ProjectFields.h"
#include "core/subjects/RecordMerge.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillon::core {

namespace {

using Field = ClipProject::ScalarField;

std::optional<double> clockEntry(const ClipProject& p, Field field) {
    if (!p.fieldClocks) return std::nullopt;
    const auto it = p.fieldClocks->find(std::string(toString(field)));
    if (it == p.fieldClocks->end()) return std::nullopt;
    return it->second;
}

double clockOf(const ClipProject& p, Field field) {
    return clockEntry(p, field).value_or(unixSeconds(p.updatedAt));
}

void copyScalar(ClipProject& to, const ClipProject& from, Field field) {
    switch (field) {
    case Field::name:
        to.name = from.name;
        return;
    case Field::brief:
        to.brief = from.brief;
        return;
    case Field::author:
        to.author = from.author;
        return;
    case Field::smartQuery:
        to.smartQuery = from.smartQuery;
        return;
    case Field::smartScope:
        to.smartScope = from.smartScope;
        return;
    case Field::parentID:
        to.parentID = from.parentID;
        return;
    case Field::smartScopeWholeLibrary:
        to.smartScopeWholeLibrary = from.smartScopeWholeLibrary;
        return;
    case Field::preferredEngineFamily:
        to.preferredEngineFamily = from.preferredEngineFamily;
        return;
    case Field::suggestedTierEnabled:
        to.suggestedTierEnabled = from.suggestedTierEnabled;
        return;
    case Field::suggestedTierThreshold:
        to.suggestedTierThreshold = from.suggestedTierThreshold;
        return;
    }
}

// The project without its members, sequences, palette and subjects: what the record rule compares.
ClipProject withoutLists(const ClipProject& p) {
    ClipProject bare;
    bare.formatVersion = p.formatVersion;
    bare.id = p.id;
    bare.deleted = p.deleted;
    bare.createdAt = p.createdAt;
    bare.updatedAt = p.updatedAt;
    bare.fieldClocks = p.fieldClocks;
    for (Field field : ClipProject::allScalarFields)
        copyScalar(bare, p, field);
    return bare;
}

} // namespace

bool ClipProject::scalarEqual(const ClipProject& a, const ClipProject& b, ScalarField field) {
    switch (field) {
    case Field::name:
        return a.name == b.name;
    case Field::brief:
        return a.brief == b.brief;
    case Field::author:
        return a.author == b.author;
    case Field::smartQuery:
        return a.smartQuery == b.smartQuery;
    case Field::smartScope:
        return a.smartScope == b.smartScope;
    case Field::parentID:
        return a.parentID == b.parentID;
    case Field::smartScopeWholeLibrary:
        return a.smartScopeWholeLibrary == b.smartScopeWholeLibrary;
    case Field::preferredEngineFamily:
        return a.preferredEngineFamily == b.preferredEngineFamily;
    case Field::suggestedTierEnabled:
        return a.suggestedTierEnabled == b.suggestedTierEnabled;
    case Field::suggestedTierThreshold:
        return a.suggestedTierThreshold == b.suggestedTierThreshold;
    }
    return false;
}

ClipProject::FieldClocks ClipProject::stampedFieldClocks(const ClipProject& before, const ClipProject& after,
                                                         UnixTime now) {
    FieldClocks clocks = after.fieldClocks.value_or(FieldClocks{});
    for (Field field : allScalarFields) {
        const std::string key(toString(field));
        if (!scalarEqual(before, after, field))
            clocks[key] = unixSeconds(now);
        else
            clocks.try_emplace(key, unixSeconds(before.updatedAt));
    }
    return clocks;
}

ProjectMember ClipProject::mergedMember(const ProjectMember& a, const ProjectMember& b) {
    return detail::recordWinner(a, b, true, [](const ProjectMember& x) {
        return ProjectFields::projectRecordText(nlohmann::json(x));
    });
}

std::vector<ProjectMember> ClipProject::mergedMembers(const std::vector<ProjectMember>& a,
                                                      const std::vector<ProjectMember>& b) {
    return detail::mergeByID(a, b, mergedMember, detail::orderKeyThenIDLess<ProjectMember>);
}

std::optional<std::vector<ProjectSubject>>
ClipProject::mergedSubjectLists(const std::optional<std::vector<ProjectSubject>>& a,
                                const std::optional<std::vector<ProjectSubject>>& b) {
    if (!a && !b) return std::nullopt;
    static const std::vector<ProjectSubject> empty;
    return detail::mergeByID(a ? *a : empty, b ? *b : empty, ProjectSubject::merged,
                             detail::idLess<ProjectSubject>);
}

std::optional<LogSelectorProfile> ClipProject::mergedPalette(const std::optional<LogSelectorProfile>& a,
                                                             const std::optional<LogSelectorProfile>& b) {
    if (!a) return b;
    if (!b) return a;
    const bool sameTime = a->updatedAt.has_value() == b->updatedAt.has_value() &&
                          (!a->updatedAt || *a->updatedAt == *b->updatedAt);
    if (!sameTime) return a->updatedAt.value_or(0) > b->updatedAt.value_or(0) ? a : b;
    const std::string textA = ProjectFields::projectRecordText(nlohmann::json(*a));
    const std::string textB = ProjectFields::projectRecordText(nlohmann::json(*b));
    return detail::canonicalCompare(textA, textB) <= 0 ? a : b;
}

ClipProject ClipProject::merged(const ClipProject& a, const ClipProject& b) {
    const auto text = [](const ClipProject& p) {
        return ProjectFields::projectRecordText(nlohmann::json(withoutLists(p)));
    };
    const ClipProject& winner = detail::recordWinner(a, b, false, text);

    ClipProject r = withoutLists(winner);
    FieldClocks clocks;
    for (Field field : allScalarFields) {
        const double clockA = clockOf(a, field), clockB = clockOf(b, field);
        if (clockA == clockB)
            copyScalar(r, winner, field);
        else if (clockB < clockA)
            copyScalar(r, a, field);
        else
            copyScalar(r, b, field);
        if (clockEntry(a, field) || clockEntry(b, field))
            clocks[std::string(toString(field))] = std::max(clockA, clockB);
    }
    r.fieldClocks = clocks.empty() ? std::nullopt : std::optional<FieldClocks>(std::move(clocks));
    r.deleted = a.deleted || b.deleted;
    r.members = mergedMembers(a.members, b.members);
    r.sequences = ClipSequence::mergedLists(a.sequences, b.sequences);
    r.palette = mergedPalette(a.palette, b.palette);
    r.subjects = mergedSubjectLists(a.subjects, b.subjects);
    r.createdAt = std::min(a.createdAt, b.createdAt);
    r.updatedAt = std::max(a.updatedAt, b.updatedAt);
    r.formatVersion = std::max(a.formatVersion, b.formatVersion);
    return r;
}

} // namespace quillon::core
