#pragma once

#include "core/suggestions/LogFieldDefinition.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct Entity;
struct FieldDef;
struct LogSelectorProfile;

// A logging profile as the AI suggesters see it: its id and one field description per AI-suggestable field, in the
// profile's field order. Rebuilt from the profile whenever a suggestion pass needs it.
struct LogSuggestRequest {
    using CodeMap = std::map<std::string, std::vector<std::string>>;

    std::string profileID;
    std::vector<LogFieldDefinition> fields;

    static LogSuggestRequest fromProfile(const LogSelectorProfile& profile);

    // The field whose key is the slug of `key` ("Shot Size", "shot_size" and "shot-size" alike).
    std::optional<LogFieldDefinition> field(std::string_view key) const;

    // The field's own table id, else the table of the first code layer for the field's key.
    static std::optional<std::string> lookupTableID(const FieldDef& field, const LogSelectorProfile& profile);
    // Values of the stamp and pick actions bound to the field, in binding order, repeats kept.
    static std::vector<std::string> boundValues(const FieldDef& field, const LogSelectorProfile& profile);
    // Code -> values of the bound table (not roster-backed tables).
    static CodeMap inlineCodeMap(const FieldDef& field, const LogSelectorProfile& profile);
    // Value -> its row's other cells, "Column=cell" joined with " · " (not roster-backed tables).
    static std::map<std::string, std::string> inlineRowDetails(const FieldDef& field,
                                                               const LogSelectorProfile& profile);

    // Jersey number -> the one live person who wears it; numbers worn by several people are left out.
    static CodeMap entityCodeMap(const std::vector<Entity>& entities);
    // Adds `other`'s names to `base`, skipping names already there ignoring case.
    static void unionCodeMap(CodeMap& base, const CodeMap& other);

    bool operator==(const LogSuggestRequest&) const = default;

private:
    static std::vector<LogOptionDefinition> options(const FieldDef& field, const LogSelectorProfile& profile);
    static std::vector<LogOptionDefinition> inlinePlayerOptions(const FieldDef& field,
                                                          const LogSelectorProfile& profile);
    static std::vector<std::string> dedup(const std::vector<std::string>& texts);
};

// {"profileID", "fields"}; reading requires both and throws DecodingError.
void to_json(nlohmann::json& j, const LogSuggestRequest& request);
void from_json(const nlohmann::json& j, LogSuggestRequest& request);

} // namespace quillon::core
