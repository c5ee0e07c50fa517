#include "core/palette/PresetBundle.h"

#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/palette/ProfileDocumentError.h"
#include "core/common/Text.h"
#include "core/palette/detail/DocumentReader.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

using Json = nlohmann::json;
using namespace detail;

PresetAction decodeAction(const Json& v, const std::string& path) {
    requireObject(v, path);
    PresetAction action;
    if (auto tag = optionalString(v, "tag", path)) action.tags.push_back(std::move(*tag));
    for (auto& tag : optionalStringArray(v, "tags", path))
        action.tags.push_back(std::move(tag));
    if (const Json* rating = member(v, "rating"))
        action.rating = asInteger(*rating, childPath(path, "rating"));
    action.color = optionalString(v, "color", path);
    return action;
}

PresetBundle decodeBundle(const Json& v, const std::string& path) {
    requireObject(v, path);
    PresetBundle bundle;
    bundle.name = requiredString(v, "name", path);
    const Json* version = member(v, "version");
    if (!version) fail(childPath(path, "version"), "required key is missing");
    bundle.version = asInteger(*version, childPath(path, "version"));
    bundle.description = optionalString(v, "description", path);
    if (const Json* shortcuts = member(v, "shortcuts")) {
        const std::string shortcutsPath = childPath(path, "shortcuts");
        requireObject(*shortcuts, shortcutsPath);
        for (auto it = shortcuts->begin(); it != shortcuts->end(); ++it)
            bundle.shortcuts.emplace(it.key(), decodeAction(it.value(), childPath(shortcutsPath, it.key())));
    }
    bundle.isBuiltin = optionalBool(v, "isBuiltin", path, false);
    return bundle;
}

} // namespace

void to_json(Json& j, const PresetAction& action) {
    j = Json::object();
    if (!action.tags.empty()) j["tags"] = action.tags;
    if (action.rating) j["rating"] = *action.rating;
    if (action.color) j["color"] = *action.color;
}

void from_json(const Json& j, PresetAction& action) {
    action = decodeAction(j, "");
}

void to_json(Json& j, const PresetBundle& bundle) {
    j = Json::object();
    j["name"] = bundle.name;
    j["version"] = bundle.version;
    if (bundle.description) j["description"] = *bundle.description;
    Json shortcuts = Json::object();
    for (const auto& [key, action] : bundle.shortcuts)
        shortcuts[key] = action;
    j["shortcuts"] = std::move(shortcuts);
    j["isBuiltin"] = bundle.isBuiltin;
}

void from_json(const Json& j, PresetBundle& bundle) {
    bundle = decodeBundle(j, "");
}

std::optional<PresetAction> PresetBundle::action(std::string_view shortcut) const {
    if (const auto it = shortcuts.find(std::string(shortcut)); it != shortcuts.end()) return it->second;
    for (const auto& [key, action] : shortcuts) // keys that differ only in composed/decomposed spelling
        if (text::canonicallyEqual(key, shortcut)) return action;
    return std::nullopt;
}

PresetBundle PresetBundle::fromDocument(std::string_view bytes) {
    std::string error;
    const auto document = json::parse(bytes, json::kDefaultMaxDepth, &error);
    if (!document) throw ProfileDocumentError::invalid("", "not a JSON document: " + error);
    return decodeBundle(*document, "");
}

PresetBundle PresetBundle::read(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    try {
        return fromDocument(bytes);
    } catch (const ProfileDocumentError& e) {
        throw e.inFile(file);
    }
}

std::string PresetBundle::documentBytes() const {
    return json::encodePretty(Json(*this));
}

void PresetBundle::write(const std::filesystem::path& file) const {
    atomicWriteFile(file, documentBytes());
}

} // namespace quillon::core
