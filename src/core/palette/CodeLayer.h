#pragma once

#include "core/palette/ModifierLayer.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace quillon::core {

// A modifier layer used for code entry: codes typed while it is held resolve through a lookup table
// into the field `fieldKey`.
struct CodeLayer {
    ModifierLayer layer = ModifierLayer::shift;
    std::string fieldKey; // a slug when set by the constructor
    std::string lookupTableID;

    CodeLayer() = default;
    // Slugs the field key; the table id is kept as given.
    CodeLayer(ModifierLayer layer, std::string_view fieldKey, std::string lookupTableID);

    bool operator==(const CodeLayer&) const = default;
};

// The document form of the profile file; reading throws ProfileDocumentError naming the key path.
void to_json(nlohmann::json& j, const CodeLayer& layer);
void from_json(const nlohmann::json& j, CodeLayer& layer);

} // namespace quillon::core
