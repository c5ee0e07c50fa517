#include "core/palette/CodeLayer.h"

#include "core/palette/FieldDef.h"

#include <utility>

namespace quillon::core {

CodeLayer::CodeLayer(ModifierLayer layer, std::string_view fieldKey, std::string lookupTableID)
    : layer(layer), fieldKey(FieldDef::slug(fieldKey)), lookupTableID(std::move(lookupTableID)) {}

} // namespace quillon::core
