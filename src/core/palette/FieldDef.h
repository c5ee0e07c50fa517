#pragma once

#include "core/palette/FieldKind.h"
#include "core/palette/FieldTarget.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One field of a logging profile.
struct FieldDef {
    std::string key{}; // a slug whenever set by the constructor or read from a document
    std::string label{};
    FieldKind kind = FieldKind::text;
    std::vector<std::string> options{};
    std::int64_t order = 0;
    FieldTarget target = FieldTarget::note;
    bool rosterBound = false;
    bool mirrorToTags = false;
    std::optional<std::string> lookupTableID{};
    std::optional<std::string> hint{};
    std::map<std::string, std::vector<std::string>> synonyms{};
    bool aiSuggestable = true;
    bool confirmRequired = false;
    bool aiAllowNewValues = true;
    std::optional<std::string> aiGuidance{};
    std::optional<std::string> standardProperty{}; // never empty text

    // Constructor arguments; `target` and `aiAllowNewValues` default from the kind when absent.
    struct Init {
        std::string key{};
        std::string label{};
        FieldKind kind = FieldKind::text;
        std::vector<std::string> options{};
        std::int64_t order = 0;
        std::optional<FieldTarget> target{};
        bool rosterBound = false;
        bool mirrorToTags = false;
        std::optional<std::string> lookupTableID{};
        std::optional<std::string> hint{};
        std::map<std::string, std::vector<std::string>> synonyms{};
        bool aiSuggestable = true;
        bool confirmRequired = false;
        std::optional<bool> aiAllowNewValues{};
        std::optional<std::string> aiGuidance{};
        std::optional<std::string> standardProperty{};
    };

    FieldDef() = default;
    // Slugs the key, fills target and aiAllowNewValues from the kind when absent, trims
    // standardProperty (absent when blank); everything else is stored as given.
    explicit FieldDef(Init init);

    // The slug rule of every key and id of the logging schema: lower-cased; letters and digits
    // kept; space, "-" and "_" become "-"; everything else dropped; hyphen runs collapsed and
    // trimmed. The result is in NFC and may be empty.
    static std::string slug(std::string_view text);

    const std::string& id() const { return key; }
    // A custom log field: written under the profile and mapped to no standard property.
    bool isSpecial() const { return target == FieldTarget::logField && !standardProperty.has_value(); }

    // A copy with one more option (trimmed), or empty when the option is blank or already present
    // (case-insensitively).
    std::optional<FieldDef> appendingOption(std::string_view option) const;

    bool operator==(const FieldDef&) const = default;
};

// The document form of the profile file; reading throws ProfileDocumentError naming the key path.
void to_json(nlohmann::json& j, const FieldDef& field);
void from_json(const nlohmann::json& j, FieldDef& field);

} // namespace quillon::core
