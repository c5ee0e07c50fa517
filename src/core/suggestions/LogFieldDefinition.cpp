#include "core/suggestions/LogFieldDefinition.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/palette/LookupResolver.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

// A map's entry for a text key under canonical equivalence (exact bytes first).
template <class Map> const typename Map::mapped_type* findCanonical(const Map& map, const std::string& key) {
    if (auto it = map.find(key); it != map.end()) return &it->second;
    for (const auto& [k, v] : map)
        if (text::canonicallyEqual(k, key)) return &v;
    return nullptr;
}

std::string lowerTrimmed(std::string_view s) {
    return text::lowerKey(text::trimSpacesAndTabs(s));
}

} // namespace

std::vector<LookupEntry> LookupResolver::entries(const LogFieldDefinition& field) {
    // Codes that name exactly one value, by the normalised value.
    std::unordered_map<std::string, std::vector<std::string>> codesByValue;
    for (const auto& [code, values] : field.codeMap) {
        if (values.size() != 1) continue;
        const std::string key = normalize(values.front());
        if (key.empty()) continue;
        std::vector<std::string>& codes = codesByValue[key];
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }

    std::vector<LookupEntry> out;
    std::unordered_set<std::string> taken;
    for (const LogOptionDefinition& option : field.options) {
        std::string key = normalize(option.value);
        if (key.empty() || !taken.insert(key).second) continue;
        LookupEntry entry;
        entry.canonical = option.value;
        entry.detail = option.detail;
        if (const auto* synonyms = findCanonical(field.synonyms, option.value)) entry.aliases = *synonyms;
        if (option.detail && !option.detail->empty())
            entry.aliases.push_back(option.value + " " + *option.detail);
        if (auto it = codesByValue.find(key); it != codesByValue.end()) entry.codes = it->second;
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::string> LogFieldDefinition::canonical(std::string_view input) const {
    std::string surface(input);
    if (codeLabel) {
        const std::string label = lowerTrimmed(*codeLabel);
        const std::size_t colon = surface.find(':');
        if (!label.empty() && colon != std::string::npos &&
            lowerTrimmed(std::string_view(surface).substr(0, colon)) == label)
            surface = "code:" + surface.substr(colon + 1);
    }

    const std::vector<LookupEntry> entries = LookupResolver::entries(*this);
    const LookupResolver::PreparedEntries prepared = LookupResolver::cachedPrepared(entries);
    const LookupResolution resolution = [&] {
        if (auto split = LookupResolver::qualifiedSplit(surface))
            return LookupResolver::resolution(split->remaining, prepared, split->family);
        return LookupResolver::resolution(surface, prepared, std::nullopt);
    }();
    if (const LookupEntry* entry = resolution.resolvedEntry()) return entry->canonical;

    const auto split = LookupResolver::splitEmbeddedJersey(surface);
    if (!split) return std::nullopt;
    if (auto entry = LookupResolver::resolveWithJersey(split->name, split->number, entries))
        return entry->canonical;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// JSON

namespace {

[[noreturn]] void wrongType(const char* type, const char* key, const char* expected) {
    throw DecodingError::dataCorrupted(std::string(type) + ": \"" + key + "\" is not " + expected);
}

std::optional<std::string> optionalText(const nlohmann::json& j, const char* type, const char* key) {
    const nlohmann::json* v = JsonFields::member(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(type, key, "text");
    return v->get<std::string>();
}

std::string requiredText(const nlohmann::json& j, const char* type, const char* key) {
    auto v = optionalText(j, type, key);
    if (!v) throw DecodingError::dataCorrupted(std::string(type) + ": \"" + key + "\" is missing");
    return std::move(*v);
}

bool flag(const nlohmann::json& j, const char* type, const char* key) {
    const nlohmann::json* v = JsonFields::member(j, key);
    if (!v) return false;
    if (!v->is_boolean()) wrongType(type, key, "a Boolean");
    return v->get<bool>();
}

std::vector<std::string> textList(const nlohmann::json& v, const char* type, const char* key) {
    auto out = JsonFields::asStringList(v);
    if (!out) wrongType(type, key, "a list of text");
    return std::move(*out);
}

std::map<std::string, std::vector<std::string>> textListMap(const nlohmann::json& j, const char* type,
                                                            const char* key) {
    std::map<std::string, std::vector<std::string>> out;
    const nlohmann::json* v = JsonFields::member(j, key);
    if (!v) return out;
    if (!v->is_object()) wrongType(type, key, "an object");
    for (const auto& [k, list] : v->items())
        out.emplace(k, textList(list, type, key));
    return out;
}

} // namespace

void to_json(nlohmann::json& j, const LogOptionDefinition& option) {
    j = nlohmann::json::object();
    j["value"] = option.value;
    if (option.detail) j["detail"] = *option.detail;
}

void from_json(const nlohmann::json& j, LogOptionDefinition& option) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("log option: not an object");
    LogOptionDefinition out;
    out.value = requiredText(j, "log option", "value");
    out.detail = optionalText(j, "log option", "detail");
    option = std::move(out);
}

void to_json(nlohmann::json& j, const LogFieldDefinition& field) {
    j = nlohmann::json::object();
    j["key"] = field.key;
    j["label"] = field.label;
    j["kind"] = field.kind;
    j["target"] = field.target;
    j["multiValue"] = field.multiValue;
    j["options"] = field.options;
    if (field.hint) j["hint"] = *field.hint;
    j["confirmRequired"] = field.confirmRequired;
    j["synonyms"] = field.synonyms;
    j["codeMap"] = field.codeMap;
    j["aiAllowNewValues"] = field.aiAllowNewValues;
    if (field.codeLabel) j["codeLabel"] = *field.codeLabel;
    if (!field.rowDetails.empty()) j["rowDetails"] = field.rowDetails;
    if (field.aiGuidance) j["aiGuidance"] = *field.aiGuidance;
}

void from_json(const nlohmann::json& j, LogFieldDefinition& field) {
    constexpr const char* type = "log field";
    if (!j.is_object()) throw DecodingError::dataCorrupted("log field: not an object");
    LogFieldDefinition out;
    out.key = requiredText(j, type, "key");
    out.label = optionalText(j, type, "label").value_or("");
    out.kind = optionalText(j, type, "kind").value_or("");
    out.target = optionalText(j, type, "target").value_or("");
    out.multiValue = flag(j, type, "multiValue");
    if (const nlohmann::json* v = JsonFields::member(j, "options")) {
        if (!v->is_array()) wrongType(type, "options", "a list");
        for (const auto& item : *v)
            out.options.push_back(item.get<LogOptionDefinition>());
    }
    out.hint = optionalText(j, type, "hint");
    out.confirmRequired = flag(j, type, "confirmRequired");
    out.synonyms = textListMap(j, type, "synonyms");
    out.codeMap = textListMap(j, type, "codeMap");
    out.aiAllowNewValues = flag(j, type, "aiAllowNewValues");
    out.codeLabel = optionalText(j, type, "codeLabel");
    if (const nlohmann::json* v = JsonFields::member(j, "rowDetails")) {
        if (!v->is_object()) wrongType(type, "rowDetails", "an object");
        for (const auto& [k, cell] : v->items()) {
            if (!cell.is_string()) wrongType(type, "rowDetails", "a map of text");
            out.rowDetails.emplace(k, cell.get<std::string>());
        }
    }
    out.aiGuidance = optionalText(j, type, "aiGuidance");
    field = std::move(out);
}

} // namespace quillon::core
