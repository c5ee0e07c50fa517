#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One allowed value of a field as the AI suggesters see it.
struct LogOptionDefinition {
    std::string value;
    std::optional<std::string> detail; // the detail columns of its lookup row

    bool operator==(const LogOptionDefinition&) const = default;
};

// One AI-suggestable field of a logging profile: its kind and target as text, its closed list of
// values, synonyms, codes and table details.
struct LogFieldDefinition {
    std::string key;
    std::string label;
    std::string kind;   // raw value of the field's kind ("multi_select")
    std::string target; // raw value of the field's target ("log_field")
    bool multiValue = false;
    std::vector<LogOptionDefinition> options; // empty for an open field
    std::optional<std::string> hint;
    bool confirmRequired = false;
    std::map<std::string, std::vector<std::string>> synonyms;
    std::map<std::string, std::vector<std::string>> codeMap; // code -> values, in table row order
    bool aiAllowNewValues = false;
    std::optional<std::string> codeLabel;          // name of the bound table's code column
    std::map<std::string, std::string> rowDetails; // value -> "Column=cell · ..."
    std::optional<std::string> aiGuidance;

    const std::string& id() const { return key; }
    bool isClosed() const { return !options.empty(); }

    // The value of this field that a model's answer stands for: through the lookup resolver over the
    // options (with "<codeLabel>: <code>" read as a code), then a name with an embedded jersey number.
    std::optional<std::string> canonical(std::string_view surface) const;

    bool operator==(const LogFieldDefinition&) const = default;
};

// "value" and, when present, "detail". Reading requires "value"; throws DecodingError.
void to_json(nlohmann::json& j, const LogOptionDefinition& option);
void from_json(const nlohmann::json& j, LogOptionDefinition& option);

// Writes "hint", "codeLabel" and "aiGuidance" only when present and "rowDetails" only when not empty.
// Reading requires "key" only; a missing member reads as empty or false. Wrong types throw
// DecodingError.
void to_json(nlohmann::json& j, const LogFieldDefinition& field);
void from_json(const nlohmann::json& j, LogFieldDefinition& field);

} // namespace quillon::core
