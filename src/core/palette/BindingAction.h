#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One action of a key binding, applied to the profile field named by `fieldKey`.
struct BindingAction {
    enum class Kind {
        stamp,       // "stamp": set the value, or clear it when the field already holds it
        pick,        // "pick": as stamp; on a multi-select field toggles the value in the list
        keyword,     // "keyword": add the value to the list, never remove
        codeReplace, // "codeReplace": the code layer does the writing
    };

    Kind kind = Kind::stamp;
    std::string fieldKey; // a slug when set by the constructor
    std::optional<std::string> value;
    std::optional<std::string> lookupTableID;

    BindingAction() = default;
    // Slugs the field key; the rest is stored as given.
    BindingAction(Kind kind, std::string_view fieldKey, std::optional<std::string> value = std::nullopt,
                  std::optional<std::string> lookupTableID = std::nullopt);

    static BindingAction stamp(std::string_view fieldKey, std::string value);
    static BindingAction pick(std::string_view fieldKey, std::string value);
    static BindingAction keyword(std::string_view fieldKey, std::string value);
    static BindingAction codeReplace(std::string_view fieldKey, std::string table);

    bool operator==(const BindingAction&) const = default;
};

// The persisted raw value ("codeReplace" is camel case).
std::string_view toString(BindingAction::Kind kind);
// Exactly the raw values (case-sensitive).
std::optional<BindingAction::Kind> bindingActionKindFromString(std::string_view raw);

// The document form of the profile file; reading throws ProfileDocumentError naming the key path.
void to_json(nlohmann::json& j, const BindingAction& action);
void from_json(const nlohmann::json& j, BindingAction& action);

} // namespace quillon::core
