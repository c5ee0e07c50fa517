#include "core/projects/ClipProject.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/projects/ProjectError.h"
#include "core/subjects/ProjectFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <new>
#include <utility>

namespace quillon::core {

namespace {

// Decodes each element on its own; an element that fails is skipped and the others keep their order.
template <class T> std::vector<T> decodeEach(const nlohmann::json& list) {
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& element : list) {
        try {
            out.push_back(element.get<T>());
        } catch (const DecodingError&) {
        } catch (const nlohmann::json::exception&) {
        }
    }
    return out;
}

std::optional<ClipProject::FieldClocks> readFieldClocks(const nlohmann::json& j) {
    const nlohmann::json* v = JsonFields::member(j, "field_clocks");
    if (!v || !v->is_object()) return std::nullopt;
    ClipProject::FieldClocks clocks;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
        clocks.emplace(it.key(), it->get<double>());
    }
    return clocks;
}

std::optional<LogSelectorProfile> readPalette(const nlohmann::json& j) {
    const nlohmann::json* v = JsonFields::member(j, "palette");
    if (!v) return std::nullopt;
    try {
        return v->get<LogSelectorProfile>();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// ---- ProjectMember ---------------------------------------------------------------------------------

void to_json(nlohmann::json& j, const ProjectMember& m) {
    j = nlohmann::json::object();
    j["id"] = m.id;
    if (m.assetContentKey) j["content_key"] = *m.assetContentKey;
    j["path_hint"] = m.pathHint;
    j["order_key"] = m.orderKey;
    if (m.note) j["note"] = *m.note;
    if (m.pinKind) j["pin_kind"] = *m.pinKind;
    if (m.deleted) j["deleted"] = true;
    j["added_at"] = unixSeconds(m.addedAt);
    j["updated_at"] = unixSeconds(m.updatedAt);
}

void from_json(const nlohmann::json& j, ProjectMember& m) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("member: not an object");
    ProjectMember out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.assetContentKey = ProjectFields::strictText(j, "content_key");
    out.pathHint = ProjectFields::strictText(j, "path_hint").value_or(std::string());
    out.orderKey = ProjectFields::strictText(j, "order_key").value_or("i");
    out.note = ProjectFields::strictText(j, "note");
    out.pinKind = ProjectFields::lenientText(j, "pin_kind");
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.addedAt = ProjectFields::readUnixDate(j, "added_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    m = std::move(out);
}

// ---- ProjectBrief ----------------------------------------------------------------------------------

void to_json(nlohmann::json& j, const ProjectBrief& b) {
    j = nlohmann::json::object();
    if (b.deliverableType) j["deliverable_type"] = *b.deliverableType;
    if (b.targetDurationSeconds) j["target_duration_seconds"] = *b.targetDurationSeconds;
    if (b.aspect) j["aspect"] = *b.aspect;
    if (b.toneNotes) j["tone_notes"] = *b.toneNotes;
    if (b.mustInclude) j["must_include"] = *b.mustInclude;
    if (b.exclusions) j["exclusions"] = *b.exclusions;
    if (b.aiDigest) j["ai_digest"] = *b.aiDigest;
}

void from_json(const nlohmann::json& j, ProjectBrief& b) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("brief: not an object");
    ProjectBrief out;
    out.deliverableType = ProjectFields::lenientText(j, "deliverable_type");
    out.targetDurationSeconds = ProjectFields::lenientNumber(j, "target_duration_seconds");
    out.aspect = ProjectFields::lenientText(j, "aspect");
    out.toneNotes = ProjectFields::lenientText(j, "tone_notes");
    out.mustInclude = ProjectFields::lenientTextList(j, "must_include");
    out.exclusions = ProjectFields::lenientTextList(j, "exclusions");
    if (const auto* v = JsonFields::member(j, "ai_digest")) {
        try {
            out.aiDigest = v->get<ProjectAIDigest>();
        } catch (const DecodingError&) {
        } catch (const nlohmann::json::exception&) {
        }
    }
    b = std::move(out);
}

// ---- ClipProject -----------------------------------------------------------------------------------

void to_json(nlohmann::json& j, const ClipProject& p) {
    j = nlohmann::json::object();
    j["format_version"] = p.formatVersion;
    j["id"] = p.id;
    j["name"] = p.name;
    if (p.brief) j["brief"] = *p.brief;
    if (p.author) j["author"] = *p.author;
    if (p.deleted) j["deleted"] = true;
    j["created_at"] = unixSeconds(p.createdAt);
    j["updated_at"] = unixSeconds(p.updatedAt);
    nlohmann::json members = nlohmann::json::array();
    for (const auto& m : p.members)
        members.push_back(m);
    j["members"] = std::move(members);
    if (p.sequences) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& s : *p.sequences)
            list.push_back(s);
        j["sequences"] = std::move(list);
    }
    if (p.smartQuery) j["smart_query"] = *p.smartQuery;
    if (p.smartScope) j["smart_scope"] = *p.smartScope;
    if (p.parentID) j["parent_id"] = *p.parentID;
    if (p.smartScopeWholeLibrary == true) j["smart_scope_whole_library"] = true;
    if (p.fieldClocks && !p.fieldClocks->empty()) {
        nlohmann::json clocks = nlohmann::json::object();
        for (const auto& [key, value] : *p.fieldClocks)
            clocks[key] = value;
        j["field_clocks"] = std::move(clocks);
    }
    if (p.palette) j["palette"] = *p.palette;
    if (p.subjects) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& s : *p.subjects)
            list.push_back(s);
        j["subjects"] = std::move(list);
    }
    if (p.preferredEngineFamily) j["preferred_engine_family"] = *p.preferredEngineFamily;
    if (p.suggestedTierEnabled) j["suggested_tier_enabled"] = *p.suggestedTierEnabled;
    if (p.suggestedTierThreshold) j["suggested_tier_threshold"] = *p.suggestedTierThreshold;
}

void from_json(const nlohmann::json& j, ClipProject& p) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("project: not an object");
    ClipProject out;
    out.formatVersion = ProjectFields::lenientInteger(j, "format_version").value_or(1);
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.name = ProjectFields::requiredText(j, "name");
    if (const auto* v = JsonFields::member(j, "brief"); v && v->is_object())
        out.brief = v->get<ProjectBrief>();
    out.author = ProjectFields::strictText(j, "author");
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    if (const auto* v = JsonFields::member(j, "members"); v && v->is_array())
        out.members = decodeEach<ProjectMember>(*v);
    if (const auto* v = JsonFields::member(j, "sequences"); v && v->is_array())
        out.sequences = decodeEach<ClipSequence>(*v);
    out.smartQuery = ProjectFields::lenientText(j, "smart_query");
    out.preferredEngineFamily = ProjectFields::lenientText(j, "preferred_engine_family");
    out.smartScope = ProjectFields::lenientText(j, "smart_scope");
    out.suggestedTierEnabled = ProjectFields::lenientBool(j, "suggested_tier_enabled");
    out.suggestedTierThreshold = ProjectFields::lenientNumber(j, "suggested_tier_threshold");
    if (auto parent = ProjectFields::lenientText(j, "parent_id"); parent && !parent->empty())
        out.parentID = text::lowercased(*parent);
    out.smartScopeWholeLibrary = ProjectFields::lenientBool(j, "smart_scope_whole_library");
    out.fieldClocks = readFieldClocks(j);
    out.palette = readPalette(j);
    if (const auto* v = JsonFields::member(j, "subjects"); v && v->is_array())
        out.subjects = decodeEach<ProjectSubject>(*v);
    p = std::move(out);
}

std::string ClipProject::encode(const ClipProject& project) {
    const nlohmann::json j = project;
    if (!ProjectFields::allNumbersFinite(j))
        throw ProjectError::notEncodable("project " + project.id + " holds a number that is not finite");
    return json::encodePretty(j);
}

std::optional<ClipProject> ClipProject::decode(std::string_view bytes) {
    const auto document = json::parse(bytes);
    if (!document) return std::nullopt;
    try {
        return document->get<ClipProject>();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace quillon::core
