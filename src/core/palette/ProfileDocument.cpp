// The JSON document form of logging profiles and their parts. Reading is strict: a missing required
// key, a value of the wrong type or an unknown enumeration value fails the whole document with the key
// path of the fault; nothing is skipped. Writing leaves out members that hold their defaults.

#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/ProfileDocumentError.h"
#include "core/common/Text.h"
#include "core/palette/detail/DocumentReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quillon::core {

namespace {

using Json = nlohmann::json;
using namespace detail;

// Decodes every element of an optional array with `decode`; one bad element fails the whole array.
template <typename T, typename Decode>
std::vector<T> objectArray(const Json& object, std::string_view key, const std::string& path, Decode decode) {
    std::vector<T> out;
    const Json* v = member(object, key);
    if (!v) return out;
    const std::string arrayPath = childPath(path, key);
    if (!v->is_array()) fail(arrayPath, std::string("expected an array, found ") + v->type_name());
    out.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i)
        out.push_back(decode((*v)[i], indexPath(arrayPath, i)));
    return out;
}

ModifierLayer decodeLayer(const Json& object, const std::string& path) {
    const std::string raw = requiredString(object, "layer", path);
    const auto layer = modifierLayerFromString(raw);
    if (!layer) fail(childPath(path, "layer"), "unknown modifier layer \"" + raw + "\"");
    return *layer;
}

// ---- decoders ------------------------------------------------------------------------------------

BindingAction decodeAction(const Json& v, const std::string& path) {
    requireObject(v, path);
    BindingAction action;
    const std::string kind = requiredString(v, "kind", path);
    const auto parsed = bindingActionKindFromString(kind);
    if (!parsed) fail(childPath(path, "kind"), "unknown action kind \"" + kind + "\"");
    action.kind = *parsed;
    action.fieldKey = requiredString(v, "fieldKey", path); // as written: only constructors slug it
    action.value = optionalString(v, "value", path);
    action.lookupTableID = optionalString(v, "lookupTableID", path);
    return action;
}

KeyBinding decodeBinding(const Json& v, const std::string& path) {
    requireObject(v, path);
    KeyBinding binding;
    binding.layer = decodeLayer(v, path);
    binding.key = KeyBinding::normalizeKey(requiredString(v, "key", path));
    if (member(v, "actions")) {
        binding.actions = objectArray<BindingAction>(v, "actions", path, decodeAction);
    } else if (const Json* single = member(v, "action")) {
        binding.actions.push_back(decodeAction(*single, childPath(path, "action")));
    }
    return binding;
}

CodeLayer decodeCodeLayer(const Json& v, const std::string& path) {
    requireObject(v, path);
    CodeLayer layer;
    layer.layer = decodeLayer(v, path);
    layer.fieldKey = requiredString(v, "fieldKey", path);
    layer.lookupTableID = requiredString(v, "lookupTableID", path);
    return layer;
}

LookupTable::Row decodeRow(const Json& v, const std::string& path) {
    requireObject(v, path);
    LookupTable::Row row;
    for (auto it = v.begin(); it != v.end(); ++it)
        row.emplace(it.key(), asString(it.value(), childPath(path, it.key())));
    return row;
}

LookupTable decodeTable(const Json& v, const std::string& path) {
    requireObject(v, path);
    LookupTable table;
    table.name = requiredString(v, "name", path);
    const std::string id = optionalString(v, "id", path).value_or(std::string());
    table.id = FieldDef::slug(id.empty() ? table.name : id);
    table.codeColumn = optionalString(v, "codeColumn", path).value_or(std::string());
    table.valueColumn = optionalString(v, "valueColumn", path).value_or(std::string());
    table.detailColumns = optionalStringArray(v, "detailColumns", path);
    table.nameColumns = optionalStringArray(v, "nameColumns", path);
    table.rows = objectArray<LookupTable::Row>(v, "rows", path, decodeRow);
    table.rosterID = optionalString(v, "rosterID", path);
    return table;
}

FieldDef decodeField(const Json& v, const std::string& path) {
    requireObject(v, path);
    FieldDef field;
    // An unknown kind reads as text; a kind that is not a string fails.
    field.kind = fieldKindFromString(requiredString(v, "kind", path)).value_or(FieldKind::text);
    field.key = FieldDef::slug(requiredString(v, "key", path));
    field.label = requiredString(v, "label", path);
    field.options = optionalStringArray(v, "options", path);
    if (const Json* order = member(v, "order")) field.order = asInteger(*order, childPath(path, "order"));
    if (const auto target = optionalString(v, "target", path)) {
        const auto parsed = fieldTargetFromString(*target);
        if (!parsed) fail(childPath(path, "target"), "unknown field target \"" + *target + "\"");
        field.target = *parsed;
    } else {
        field.target = defaultTarget(field.kind);
    }
    field.rosterBound = optionalBool(v, "roster_bound", path, false);
    field.mirrorToTags = optionalBool(v, "mirror_to_tags", path, false);
    field.lookupTableID = optionalString(v, "lookup_table_id", path);
    field.hint = optionalString(v, "hint", path);
    if (const Json* synonyms = member(v, "synonyms")) {
        const std::string synonymsPath = childPath(path, "synonyms");
        requireObject(*synonyms, synonymsPath);
        for (auto it = synonyms->begin(); it != synonyms->end(); ++it)
            field.synonyms.emplace(it.key(), stringArray(it.value(), childPath(synonymsPath, it.key())));
    }
    field.aiSuggestable = optionalBool(v, "ai_suggestable", path, true);
    field.confirmRequired = optionalBool(v, "confirm_required", path, false);
    field.aiAllowNewValues =
        optionalBool(v, "ai_allow_new_values", path, defaultAIAllowNewValues(field.kind));
    field.aiGuidance = optionalString(v, "ai_guidance", path);
    if (const auto property = optionalString(v, "standard_property", path)) {
        std::string trimmed = text::trimmed(*property);
        if (!trimmed.empty()) field.standardProperty = std::move(trimmed);
    }
    return field;
}

LogSelectorProfile decodeProfile(const Json& v, const std::string& path) {
    requireObject(v, path);
    LogSelectorProfile profile;
    profile.name = requiredString(v, "name", path);
    // A missing id takes the name; a present but empty one stays empty.
    profile.id = FieldDef::slug(optionalString(v, "id", path).value_or(profile.name));
    profile.description = optionalString(v, "description", path);
    profile.aiContext = optionalString(v, "aiContext", path);
    if (const Json* version = member(v, "version"))
        profile.version = asInteger(*version, childPath(path, "version"));
    profile.isBuiltin = optionalBool(v, "isBuiltin", path, false);
    profile.fields = objectArray<FieldDef>(v, "fields", path, decodeField);
    std::stable_sort(profile.fields.begin(), profile.fields.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.order < b.order; });
    profile.bindings = objectArray<KeyBinding>(v, "bindings", path, decodeBinding);
    profile.codeLayers = objectArray<CodeLayer>(v, "codeLayers", path, decodeCodeLayer);
    profile.lookupTables = objectArray<LookupTable>(v, "lookupTables", path, decodeTable);
    // The templates and the time stamp are read leniently: a value of the wrong type is absent.
    if (const Json* t = member(v, "displayNameTemplate"); t && t->is_string())
        profile.displayNameTemplate = t->get<std::string>();
    if (const Json* t = member(v, "fileNameTemplate"); t && t->is_string())
        profile.fileNameTemplate = t->get<std::string>();
    if (const Json* t = member(v, "updatedAt"); t && t->is_number()) profile.updatedAt = t->get<double>();
    return profile;
}

} // namespace

// ---- encoders --------------------------------------------------------------------------------------

void to_json(Json& j, const BindingAction& action) {
    j = Json::object();
    j["kind"] = std::string(toString(action.kind));
    j["fieldKey"] = action.fieldKey;
    if (action.value) j["value"] = *action.value;
    if (action.lookupTableID) j["lookupTableID"] = *action.lookupTableID;
}

void to_json(Json& j, const KeyBinding& binding) {
    j = Json::object();
    j["layer"] = std::string(toString(binding.layer));
    j["key"] = binding.key;
    Json actions = Json::array();
    for (const auto& action : binding.actions)
        actions.push_back(action);
    j["actions"] = std::move(actions);
}

void to_json(Json& j, const CodeLayer& layer) {
    j = Json::object();
    j["layer"] = std::string(toString(layer.layer));
    j["fieldKey"] = layer.fieldKey;
    j["lookupTableID"] = layer.lookupTableID;
}

void to_json(Json& j, const LookupHit& hit) {
    j = Json::object();
    j["value"] = hit.value;
    if (hit.code) j["code"] = *hit.code;
    if (hit.detail) j["detail"] = *hit.detail;
}

void to_json(Json& j, const LookupTable& table) {
    j = Json::object();
    j["id"] = table.id;
    j["name"] = table.name;
    j["codeColumn"] = table.codeColumn;
    j["valueColumn"] = table.valueColumn;
    if (!table.detailColumns.empty()) j["detailColumns"] = table.detailColumns;
    if (!table.nameColumns.empty()) j["nameColumns"] = table.nameColumns;
    if (!table.rows.empty()) {
        Json rows = Json::array();
        for (const auto& row : table.rows) {
            Json r = Json::object();
            for (const auto& [column, cell] : row)
                r[column] = cell;
            rows.push_back(std::move(r));
        }
        j["rows"] = std::move(rows);
    }
    if (table.rosterID) j["rosterID"] = *table.rosterID;
}

void to_json(Json& j, const FieldDef& field) {
    j = Json::object();
    j["key"] = field.key;
    j["label"] = field.label;
    j["kind"] = std::string(toString(field.kind));
    if (!field.options.empty()) j["options"] = field.options;
    j["order"] = field.order;
    j["target"] = std::string(toString(field.target));
    if (field.rosterBound) j["roster_bound"] = true;
    if (field.mirrorToTags) j["mirror_to_tags"] = true;
    if (field.lookupTableID) j["lookup_table_id"] = *field.lookupTableID;
    if (field.hint) j["hint"] = *field.hint;
    if (!field.synonyms.empty()) {
        Json synonyms = Json::object();
        for (const auto& [option, words] : field.synonyms)
            synonyms[option] = words;
        j["synonyms"] = std::move(synonyms);
    }
    if (!field.aiSuggestable) j["ai_suggestable"] = false;
    if (field.confirmRequired) j["confirm_required"] = true;
    if (field.aiAllowNewValues != defaultAIAllowNewValues(field.kind))
        j["ai_allow_new_values"] = field.aiAllowNewValues;
    if (field.aiGuidance) j["ai_guidance"] = *field.aiGuidance;
    if (field.standardProperty) j["standard_property"] = *field.standardProperty;
}

void to_json(Json& j, const LogSelectorProfile& profile) {
    j = Json::object();
    j["id"] = profile.id;
    j["name"] = profile.name;
    if (profile.description) j["description"] = *profile.description;
    if (profile.aiContext) j["aiContext"] = *profile.aiContext;
    j["version"] = profile.version;
    j["isBuiltin"] = profile.isBuiltin;
    Json fields = Json::array();
    for (const auto& field : profile.fields)
        fields.push_back(field);
    j["fields"] = std::move(fields);
    Json bindings = Json::array();
    for (const auto& binding : profile.bindings)
        bindings.push_back(binding);
    j["bindings"] = std::move(bindings);
    Json codeLayers = Json::array();
    for (const auto& layer : profile.codeLayers)
        codeLayers.push_back(layer);
    j["codeLayers"] = std::move(codeLayers);
    Json tables = Json::array();
    for (const auto& table : profile.lookupTables)
        tables.push_back(table);
    j["lookupTables"] = std::move(tables);
    if (profile.displayNameTemplate) j["displayNameTemplate"] = *profile.displayNameTemplate;
    if (profile.fileNameTemplate) j["fileNameTemplate"] = *profile.fileNameTemplate;
    if (profile.updatedAt) j["updatedAt"] = *profile.updatedAt;
}

void from_json(const Json& j, BindingAction& action) {
    action = decodeAction(j, "");
}
void from_json(const Json& j, KeyBinding& binding) {
    binding = decodeBinding(j, "");
}
void from_json(const Json& j, CodeLayer& layer) {
    layer = decodeCodeLayer(j, "");
}
void from_json(const Json& j, LookupTable& table) {
    table = decodeTable(j, "");
}
void from_json(const Json& j, FieldDef& field) {
    field = decodeField(j, "");
}
void from_json(const Json& j, LogSelectorProfile& profile) {
    profile = decodeProfile(j, "");
}

void from_json(const Json& j, LookupHit& hit) {
    requireObject(j, "");
    hit.value = requiredString(j, "value", "");
    hit.code = optionalString(j, "code", "");
    hit.detail = optionalString(j, "detail", "");
}

// ---- files -------------------------------------------------------------------------------------------

std::string LogSelectorProfile::documentBytes() const {
    return json::encodePretty(nlohmann::json(*this));
}

void LogSelectorProfile::write(const std::filesystem::path& file) const {
    atomicWriteFile(file, documentBytes());
}

LogSelectorProfile LogSelectorProfile::fromDocument(std::string_view bytes) {
    std::string error;
    const auto document = json::parse(bytes, json::kDefaultMaxDepth, &error);
    if (!document) throw ProfileDocumentError::invalid("", "not a JSON document: " + error);
    return decodeProfile(*document, "");
}

LogSelectorProfile LogSelectorProfile::read(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    try {
        return fromDocument(bytes);
    } catch (const ProfileDocumentError& e) {
        throw e.inFile(file);
    }
}

} // namespace quillon::core
