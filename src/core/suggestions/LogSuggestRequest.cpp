#include "core/suggestions/LogSuggestRequest.h"

#include "core/common/DecodingError.h"
#include "core/subjects/Entity.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/common/Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

constexpr std::string_view kDetailJoiner = " \u00B7 ";

bool containsIgnoringCase(const std::vector<std::string>& list, const std::string& name) {
    const std::string folded = text::caseFold(name);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& n) { return text::caseFold(n) == folded; });
}

// The bound table when it may be inlined: present and not roster-backed.
std::optional<LookupTable> inlinableTable(const FieldDef& field, const LogSelectorProfile& profile) {
    const auto id = LogSuggestRequest::lookupTableID(field, profile);
    if (!id) return std::nullopt;
    auto table = profile.lookupTable(*id);
    if (!table || table->isRosterBacked()) return std::nullopt;
    return table;
}

const std::string* cell(const LookupTable::Row& row, const std::string& column) {
    auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
}

std::optional<std::string> joinedDetail(const LookupTable& table, const LookupTable::Row& row) {
    std::optional<std::string> detail;
    for (const std::string& column : table.detailColumns) {
        const std::string* c = cell(row, column);
        if (!c) continue;
        std::string trimmed = text::trimSpacesAndTabs(*c);
        if (trimmed.empty()) continue;
        if (detail)
            detail->append(kDetailJoiner).append(trimmed);
        else
            detail = std::move(trimmed);
    }
    return detail;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building from a profile

LogSuggestRequest LogSuggestRequest::fromProfile(const LogSelectorProfile& profile) {
    LogSuggestRequest request;
    request.profileID = profile.id;
    for (const FieldDef& field : profile.fields) {
        if (!field.aiSuggestable) continue;
        LogFieldDefinition fieldDefinition;
        fieldDefinition.key = field.key;
        fieldDefinition.label = field.label;
        fieldDefinition.kind = std::string(toString(field.kind));
        fieldDefinition.target = std::string(toString(field.target));
        fieldDefinition.multiValue = isMultiValue(field.kind);
        fieldDefinition.options = options(field, profile);
        fieldDefinition.hint = field.hint;
        fieldDefinition.confirmRequired = field.confirmRequired;
        fieldDefinition.synonyms = field.synonyms;
        fieldDefinition.codeMap = inlineCodeMap(field, profile);
        fieldDefinition.aiAllowNewValues = field.aiAllowNewValues;
        if (auto table = inlinableTable(field, profile)) {
            std::string label = text::trimSpacesAndTabs(table->codeColumn);
            if (!label.empty()) fieldDefinition.codeLabel = std::move(label);
        }
        fieldDefinition.rowDetails = inlineRowDetails(field, profile);
        fieldDefinition.aiGuidance = field.aiGuidance;
        request.fields.push_back(std::move(fieldDefinition));
    }
    return request;
}

std::optional<LogFieldDefinition> LogSuggestRequest::field(std::string_view key) const {
    const std::string slug = FieldDef::slug(key);
    for (const LogFieldDefinition& fieldDefinition : fields)
        if (text::canonicallyEqual(fieldDefinition.key, slug)) return fieldDefinition;
    return std::nullopt;
}

std::optional<std::string> LogSuggestRequest::lookupTableID(const FieldDef& field,
                                                            const LogSelectorProfile& profile) {
    if (field.lookupTableID) return field.lookupTableID;
    for (const CodeLayer& layer : profile.codeLayers)
        if (text::canonicallyEqual(layer.fieldKey, field.key)) return layer.lookupTableID;
    return std::nullopt;
}

std::vector<std::string> LogSuggestRequest::boundValues(const FieldDef& field,
                                                        const LogSelectorProfile& profile) {
    std::vector<std::string> values;
    for (const KeyBinding& binding : profile.bindings) {
        for (const BindingAction& action : binding.actions) {
            if (action.kind != BindingAction::Kind::stamp && action.kind != BindingAction::Kind::pick)
                continue;
            if (!action.value || action.value->empty()) continue;
            if (text::canonicallyEqual(action.fieldKey, field.key)) values.push_back(*action.value);
        }
    }
    return values;
}

std::vector<std::string> LogSuggestRequest::dedup(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& t : texts)
        if (!t.empty() && seen.insert(text::lowerKey(t)).second) out.push_back(t);
    return out;
}

std::vector<LogOptionDefinition> LogSuggestRequest::options(const FieldDef& field,
                                                      const LogSelectorProfile& profile) {
    const auto plain = [](const std::vector<std::string>& values) {
        std::vector<LogOptionDefinition> out;
        out.reserve(values.size());
        for (const std::string& v : values)
            out.push_back(LogOptionDefinition{v, std::nullopt});
        return out;
    };
    switch (field.kind) {
    case FieldKind::flag:
        return plain(dedup(boundValues(field, profile)));
    case FieldKind::rating:
        return plain({"0", "1", "2", "3", "4", "5"});
    case FieldKind::select:
    case FieldKind::multiSelect: {
        std::vector<std::string> values = field.options;
        const std::vector<std::string> bound = boundValues(field, profile);
        values.insert(values.end(), bound.begin(), bound.end());
        return plain(dedup(values));
    }
    case FieldKind::toggle:
        return plain({"true", "false"});
    case FieldKind::players:
    case FieldKind::subject:
        return inlinePlayerOptions(field, profile);
    case FieldKind::color:
    case FieldKind::text:
    case FieldKind::keywords:
    case FieldKind::number:
    case FieldKind::date:
    case FieldKind::aiDescription:
        return {};
    }
    return {};
}

std::vector<LogOptionDefinition> LogSuggestRequest::inlinePlayerOptions(const FieldDef& field,
                                                                  const LogSelectorProfile& profile) {
    std::vector<LogOptionDefinition> out;
    const auto table = inlinableTable(field, profile);
    if (!table) return out;
    std::unordered_set<std::string> taken;
    for (const LookupTable::Row& row : table->rows) {
        std::string value = table->canonicalValue(row);
        if (value.empty() || !taken.insert(text::lowerKey(value)).second) continue;
        out.push_back(LogOptionDefinition{std::move(value), joinedDetail(*table, row)});
    }
    return out;
}

LogSuggestRequest::CodeMap LogSuggestRequest::inlineCodeMap(const FieldDef& field,
                                                            const LogSelectorProfile& profile) {
    CodeMap out;
    const auto table = inlinableTable(field, profile);
    if (!table) return out;
    for (const LookupTable::Row& row : table->rows) {
        const std::string* c = cell(row, table->codeColumn);
        std::string code = c ? text::trimSpacesAndTabs(*c) : std::string();
        std::string value = table->canonicalValue(row);
        if (code.empty() || value.empty()) continue;
        std::vector<std::string>& values = out[std::move(code)];
        if (std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(std::move(value));
    }
    return out;
}

std::map<std::string, std::string> LogSuggestRequest::inlineRowDetails(const FieldDef& field,
                                                                       const LogSelectorProfile& profile) {
    std::map<std::string, std::string> out;
    const auto table = inlinableTable(field, profile);
    if (!table) return out;

    std::set<std::string> excluded{text::lowerKey(table->codeColumn), text::lowerKey(table->valueColumn)};
    for (const std::string& column : table->nameColumns)
        excluded.insert(text::lowerKey(column));

    for (const LookupTable::Row& row : table->rows) {
        std::string value = table->canonicalValue(row);
        if (value.empty() || out.count(value) != 0) continue;

        // Detail columns first, then the row's own columns in code point order.
        std::vector<std::string> columns = table->detailColumns;
        std::vector<std::pair<std::string, std::string>> rowColumns; // (composed form, as written)
        for (const auto& entry : row)
            rowColumns.emplace_back(text::nfc(entry.first), entry.first);
        std::stable_sort(rowColumns.begin(), rowColumns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, name] : rowColumns)
            columns.push_back(std::move(name));

        std::string joined;
        std::set<std::string> used;
        for (const std::string& column : columns) {
            std::string lower = text::lowerKey(column);
            if (excluded.count(lower) != 0 || !used.insert(std::move(lower)).second) continue;
            const std::string* c = cell(row, column);
            if (!c) continue;
            const std::string trimmed = text::trimSpacesAndTabs(*c);
            if (trimmed.empty()) continue;
            if (!joined.empty()) joined.append(kDetailJoiner);
            joined.append(column).append("=").append(trimmed);
        }
        if (!joined.empty()) out.emplace(std::move(value), std::move(joined));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// People codes

LogSuggestRequest::CodeMap LogSuggestRequest::entityCodeMap(const std::vector<Entity>& entities) {
    std::map<std::int64_t, std::vector<std::string>> namesByNumber;
    for (const Entity& e : entities) {
        if (e.deleted || e.kind != Entity::kindPerson || e.name.empty() || !e.jerseyBinding) continue;
        if (e.jerseyBinding->number == 0) continue;
        std::vector<std::string>& names = namesByNumber[e.jerseyBinding->number];
        if (!containsIgnoringCase(names, e.name)) names.push_back(e.name);
    }
    CodeMap out;
    for (auto& [number, names] : namesByNumber)
        if (names.size() == 1) out.emplace(std::to_string(number), std::move(names));
    return out;
}

void LogSuggestRequest::unionCodeMap(CodeMap& base, const CodeMap& other) {
    for (const auto& entryOfOther : other) {
        const std::string& code = entryOfOther.first;
        const auto& names = entryOfOther.second;
        // Codes match exactly, under canonical equivalence.
        auto it = base.find(code);
        if (it == base.end())
            it = std::find_if(base.begin(), base.end(),
                              [&](const auto& entry) { return text::canonicallyEqual(entry.first, code); });
        if (it == base.end()) it = base.emplace(code, std::vector<std::string>{}).first;
        for (const std::string& name : names)
            if (!containsIgnoringCase(it->second, name)) it->second.push_back(name);
    }
}

// ---------------------------------------------------------------------------------------------
// JSON

void to_json(nlohmann::json& j, const LogSuggestRequest& request) {
    j = nlohmann::json::object();
    j["profileID"] = request.profileID;
    j["fields"] = request.fields;
}

void from_json(const nlohmann::json& j, LogSuggestRequest& request) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("suggestion request: not an object");
    const auto profileID = j.find("profileID");
    if (profileID == j.end() || !profileID->is_string())
        throw DecodingError::dataCorrupted("suggestion request: \"profileID\" is missing or not text");
    const auto fields = j.find("fields");
    if (fields == j.end() || !fields->is_array())
        throw DecodingError::dataCorrupted("suggestion request: \"fields\" is missing or not a list");
    LogSuggestRequest out;
    out.profileID = profileID->get<std::string>();
    for (const auto& item : *fields)
        out.fields.push_back(item.get<LogFieldDefinition>());
    request = std::move(out);
}

} // namespace quillon::core
