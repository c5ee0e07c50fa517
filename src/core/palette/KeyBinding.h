#pragma once

#include "core/palette/BindingAction.h"
#include "core/palette/ModifierLayer.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The actions of one key on one modifier layer, applied in list order.
struct KeyBinding {
    ModifierLayer layer = ModifierLayer::base;
    std::string key; // normalised by normalizeKey when set by a constructor or read from a document
    std::vector<BindingAction> actions;

    KeyBinding() = default;
    KeyBinding(ModifierLayer layer, std::string_view key, std::vector<BindingAction> actions);
    KeyBinding(ModifierLayer layer, std::string_view key, BindingAction action);

    // Trimmed of white space and line breaks, lower-cased (NFC).
    static std::string normalizeKey(std::string_view key);

    // The layer's raw value, ":" and the key ("shift:a").
    std::string id() const;

    bool operator==(const KeyBinding&) const = default;
};

// The document form of the profile file; reading throws ProfileDocumentError naming the key path.
void to_json(nlohmann::json& j, const KeyBinding& binding);
void from_json(const nlohmann::json& j, KeyBinding& binding);

} // namespace quillon::core
