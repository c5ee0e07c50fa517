#include "sidecar/format/UserBlock.h"

#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"
#include "sidecar/format/detail/Lenient.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::sidecar {

namespace {

// "field_clocks": the whole map goes when it is not an object or holds anything but numbers and nulls;
// otherwise only finite clocks of the six scalars stay.
std::optional<std::map<std::string, double>> readFieldClocks(const nlohmann::json& j) {
    const nlohmann::json* v = core::JsonFields::member(j, "field_clocks");
    if (!v || !v->is_object()) return std::nullopt;
    std::map<std::string, double> clocks;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (it->is_null()) continue;
        if (!it->is_number()) return std::nullopt;
        const auto seconds = core::JsonFields::asDouble(*it);
        if (seconds && UserBlock::scalarFieldFromRawValue(it.key())) clocks.emplace(it.key(), *seconds);
    }
    if (clocks.empty()) return std::nullopt;
    return clocks;
}

// A map read as one: any entry that fails drops the whole map.
std::optional<std::map<std::string, FieldProvenance>> readProvenance(const nlohmann::json& j) {
    const nlohmann::json* v = core::JsonFields::member(j, "provenance");
    if (!v || !v->is_object()) return std::nullopt;
    std::map<std::string, FieldProvenance> out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        FieldProvenance p;
        if (!detail::tryRead(*it, p)) return std::nullopt;
        out.emplace(it.key(), p);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

template <class T> std::optional<std::vector<T>> readList(const nlohmann::json& j, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    if (!v || !v->is_array()) return std::nullopt;
    auto list = detail::eachOf<T>(*v);
    if (list.empty()) return std::nullopt;
    return list;
}

template <class T> std::optional<T> readRecord(const nlohmann::json& j, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    T out;
    if (!v || !detail::tryRead(*v, out)) return std::nullopt;
    return out;
}

} // namespace

std::string_view UserBlock::rawValue(ScalarField field) {
    switch (field) {
    case ScalarField::tags:
        return "tags";
    case ScalarField::rating:
        return "rating";
    case ScalarField::title:
        return "title";
    case ScalarField::notes:
        return "notes";
    case ScalarField::colorLabel:
        return "color_label";
    case ScalarField::reviewFlag:
        return "review_flag";
    }
    return "tags";
}

std::optional<UserBlock::ScalarField> UserBlock::scalarFieldFromRawValue(std::string_view text) {
    for (const ScalarField field : allScalarFields)
        if (rawValue(field) == text) return field;
    return std::nullopt;
}

std::optional<double> UserBlock::clock(ScalarField field) const {
    if (!fieldClocks) return std::nullopt;
    const auto it = fieldClocks->find(std::string(rawValue(field)));
    if (it == fieldClocks->end()) return std::nullopt;
    return it->second;
}

bool UserBlock::hasValue(ScalarField field) const {
    switch (field) {
    case ScalarField::tags:
        return tags.has_value();
    case ScalarField::rating:
        return rating.has_value();
    case ScalarField::title:
        return title.has_value();
    case ScalarField::notes:
        return notes.has_value();
    case ScalarField::colorLabel:
        return colorLabel.has_value();
    case ScalarField::reviewFlag:
        return reviewFlag.has_value();
    }
    return false;
}

bool UserBlock::asserts(ScalarField field) const {
    return clock(field).has_value() || hasValue(field);
}

void to_json(nlohmann::json& j, const UserBlock& u) {
    j = nlohmann::json::object();
    if (u.tags) j["tags"] = *u.tags;
    if (u.rating) j["rating"] = *u.rating;
    if (u.colorLabel) j["color_label"] = *u.colorLabel;
    if (u.reviewFlag) j["review_flag"] = *u.reviewFlag;
    if (u.title) j["title"] = *u.title;
    if (u.notes) j["notes"] = *u.notes;
    if (u.logOverride) j["log_override"] = *u.logOverride;
    if (u.fieldClocks) j["field_clocks"] = *u.fieldClocks;
    if (u.fields) j["fields"] = *u.fields;
    if (u.provenance) j["provenance"] = *u.provenance;
    if (u.markers) j["markers"] = *u.markers;
    if (u.segments) j["segments"] = *u.segments;
    if (u.derivations) j["derivations"] = *u.derivations;
    if (u.projects) j["projects"] = *u.projects;
    if (u.bin) j["bin"] = *u.bin;
    if (u.reframe) j["reframe"] = *u.reframe;
}

void from_json(const nlohmann::json& j, UserBlock& user) {
    detail::requireObject(j, "user block");
    UserBlock u;
    u.tags = detail::optionalStringList(j, "tags");
    u.rating = detail::optionalInt64(j, "rating");
    u.colorLabel = detail::optionalString(j, "color_label");
    u.reviewFlag = detail::optionalInt64(j, "review_flag");
    u.title = detail::optionalString(j, "title");
    u.notes = detail::optionalString(j, "notes");
    u.logOverride = detail::optionalString(j, "log_override");
    u.fieldClocks = readFieldClocks(j);
    if (const nlohmann::json* fields = core::JsonFields::member(j, "fields"); fields && fields->is_object()) {
        auto map = detail::eachEntryOf<LogField>(*fields);
        if (!map.empty()) u.fields = std::move(map);
    }
    u.provenance = readProvenance(j);
    u.markers = readList<Marker>(j, "markers");
    u.segments = readList<Segment>(j, "segments");
    u.derivations = readList<DerivationEdge>(j, "derivations");
    u.projects = readList<ClipProjectRef>(j, "projects");
    u.bin = readRecord<BinState>(j, "bin");
    u.reframe = readRecord<Reframe>(j, "reframe");
    user = std::move(u);
}

} // namespace quillon::sidecar
