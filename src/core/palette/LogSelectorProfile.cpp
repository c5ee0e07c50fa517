#include "core/palette/LogSelectorProfile.h"

#include "core/common/Text.h"

#include <algorithm>
#include <utility>

namespace quillon::core {

LogSelectorProfile::LogSelectorProfile(Init init)
    : id(FieldDef::slug(init.id ? *init.id : init.name)), name(std::move(init.name)),
      description(std::move(init.description)), aiContext(std::move(init.aiContext)), version(init.version),
      isBuiltin(init.isBuiltin), fields(std::move(init.fields)), bindings(std::move(init.bindings)),
      codeLayers(std::move(init.codeLayers)), lookupTables(std::move(init.lookupTables)),
      displayNameTemplate(std::move(init.displayNameTemplate)),
      fileNameTemplate(std::move(init.fileNameTemplate)), updatedAt(init.updatedAt) {
    std::stable_sort(fields.begin(), fields.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.order < b.order; });
}

std::optional<FieldDef> LogSelectorProfile::field(std::string_view key) const {
    const std::string wanted = FieldDef::slug(key);
    for (const auto& f : fields)
        if (text::canonicallyEqual(f.key, wanted)) return f;
    return std::nullopt;
}

std::optional<LookupTable> LogSelectorProfile::lookupTable(std::string_view tableID) const {
    for (const auto& t : lookupTables)
        if (text::canonicallyEqual(t.id, tableID)) return t;
    return std::nullopt;
}

void LogSelectorProfile::replaceLookupTable(std::string_view tableID, LookupTable table) {
    for (auto& t : lookupTables) {
        if (!text::canonicallyEqual(t.id, tableID)) continue;
        table.id = std::string(tableID);
        t = std::move(table);
        return;
    }
}

std::optional<KeyBinding> LogSelectorProfile::binding(ModifierLayer layer, std::string_view key) const {
    const std::string wanted = KeyBinding::normalizeKey(key);
    for (const auto& b : bindings)
        if (b.layer == layer && text::canonicallyEqual(b.key, wanted)) return b;
    return std::nullopt;
}

std::vector<KeyBinding> LogSelectorProfile::bindingsIn(ModifierLayer layer) const {
    std::vector<KeyBinding> out;
    for (const auto& b : bindings)
        if (b.layer == layer) out.push_back(b);
    return out;
}

std::optional<CodeLayer> LogSelectorProfile::codeLayer(ModifierLayer layer) const {
    for (const auto& c : codeLayers)
        if (c.layer == layer) return c;
    return std::nullopt;
}

std::vector<ModifierLayer> LogSelectorProfile::activeLayers() const {
    std::vector<ModifierLayer> out;
    for (ModifierLayer layer : kAllModifierLayers) {
        const bool used = layer == ModifierLayer::base || codeLayer(layer).has_value() ||
                          std::any_of(bindings.begin(), bindings.end(),
                                      [layer](const KeyBinding& b) { return b.layer == layer; });
        if (used) out.push_back(layer);
    }
    return out;
}

std::optional<std::string> LogSelectorProfile::resolvedFileNameTemplate() const {
    if (!fileNameTemplate) return std::nullopt;
    std::string trimmed = text::trimmed(*fileNameTemplate);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

LogSelectorProfile LogSelectorProfile::snapshotForAttach(double time) const {
    LogSelectorProfile copy = *this;
    copy.updatedAt = time;
    return copy;
}

} // namespace quillon::core
