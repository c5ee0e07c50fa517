#include "core/projects/ClipProject.h"

#include "core/projects/FractionalOrder.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/subjects/RecordMerge.h"

#include <algorithm>
#include <utility>

namespace quillon::core {

ProjectMember::ProjectMember(std::string_view id, std::optional<std::string> assetContentKey,
                             std::string pathHint, std::string orderKey, std::optional<std::string> note,
                             std::optional<std::string> pinKind, bool deleted, UnixTime addedAt,
                             UnixTime updatedAt)
    : id(text::lowercased(id)), assetContentKey(std::move(assetContentKey)), pathHint(std::move(pathHint)),
      orderKey(std::move(orderKey)), note(std::move(note)), pinKind(std::move(pinKind)), deleted(deleted),
      addedAt(addedAt), updatedAt(updatedAt) {}

bool ProjectBrief::isEmpty() const {
    return !deliverableType && !targetDurationSeconds && !aspect && !toneNotes && !aiDigest &&
           (!mustInclude || mustInclude->empty()) && (!exclusions || exclusions->empty());
}

ClipProject::ClipProject(Init init)
    : formatVersion(init.formatVersion), id(text::lowercased(init.id)), name(std::move(init.name)),
      brief(std::move(init.brief)), author(std::move(init.author)), deleted(init.deleted),
      createdAt(init.createdAt), updatedAt(init.updatedAt), members(std::move(init.members)),
      sequences(std::move(init.sequences)), smartQuery(std::move(init.smartQuery)),
      smartScope(std::move(init.smartScope)), smartScopeWholeLibrary(init.smartScopeWholeLibrary),
      palette(std::move(init.palette)), subjects(std::move(init.subjects)),
      preferredEngineFamily(std::move(init.preferredEngineFamily)),
      suggestedTierEnabled(init.suggestedTierEnabled), suggestedTierThreshold(init.suggestedTierThreshold) {
    if (init.parentID && !init.parentID->empty()) parentID = text::lowercased(*init.parentID);
}

std::vector<ProjectMember> ClipProject::liveMembers() const {
    std::vector<ProjectMember> out;
    out.reserve(members.size());
    for (const auto& m : members)
        if (!m.deleted) out.push_back(m);
    std::stable_sort(out.begin(), out.end(), detail::orderKeyThenIDLess<ProjectMember>);
    return out;
}

std::vector<ProjectMember> ClipProject::livePins() const {
    std::vector<ProjectMember> out = liveMembers();
    std::erase_if(out, [](const ProjectMember& m) { return m.isExclude(); });
    return out;
}

std::vector<ProjectMember> ClipProject::liveExcludes() const {
    std::vector<ProjectMember> out = liveMembers();
    std::erase_if(out, [](const ProjectMember& m) { return !m.isExclude(); });
    return out;
}

std::vector<ClipSequence> ClipProject::liveSequences() const {
    std::vector<ClipSequence> out;
    if (!sequences) return out;
    for (const auto& s : *sequences)
        if (!s.deleted) out.push_back(s);
    std::stable_sort(out.begin(), out.end(), [](const ClipSequence& a, const ClipSequence& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return detail::canonicalLess(a.id, b.id);
    });
    return out;
}

void ClipProject::convertToManual(const std::vector<AppendedClip>& appending, UnixTime at) {
    for (auto& m : members) {
        if (!m.deleted && m.isExclude()) {
            m.deleted = true;
            m.updatedAt = at;
        }
    }
    const std::vector<ProjectMember> pins = livePins();
    std::optional<std::string> previous;
    if (!pins.empty()) previous = pins.back().orderKey;
    for (const auto& clip : appending) {
        previous =
            FractionalOrder::append(previous ? std::optional<std::string_view>(*previous) : std::nullopt);
        members.emplace_back(Uuid::random().toLowercaseString(), clip.contentKey, clip.pathHint, *previous,
                             std::nullopt, std::nullopt, false, at, at);
    }
    smartQuery.reset();
    smartScope.reset();
    updatedAt = at;
}

std::optional<SubjectSuggestedTierConfig> ClipProject::suggestedTier() const {
    if (suggestedTierEnabled != true) return std::nullopt;
    return SubjectSuggestedTierConfig(
        suggestedTierThreshold.value_or(SubjectSuggestedTierConfig::defaultThreshold));
}

LogSelectorProfile ClipProject::resolvedPalette(const LogSelectorProfile& global) const {
    return palette ? *palette : global;
}

std::string_view toString(ClipProject::ScalarField field) {
    using F = ClipProject::ScalarField;
    switch (field) {
    case F::name:
        return "name";
    case F::brief:
        return "brief";
    case F::author:
        return "author";
    case F::smartQuery:
        return "smart_query";
    case F::smartScope:
        return "smart_scope";
    case F::parentID:
        return "parent_id";
    case F::smartScopeWholeLibrary:
        return "smart_scope_whole_library";
    case F::preferredEngineFamily:
        return "preferred_engine_family";
    case F::suggestedTierEnabled:
        return "suggested_tier_enabled";
    case F::suggestedTierThreshold:
        return "suggested_tier_threshold";
    }
    return "name";
}

std::optional<ClipProject::ScalarField> scalarFieldFromString(std::string_view text) {
    for (auto field : ClipProject::allScalarFields)
        if (toString(field) == text) return field;
    return std::nullopt;
}

} // namespace quillon::core
