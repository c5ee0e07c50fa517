#include "core/library/SmartCollectionStore.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/subjects/ProjectFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

void to_json(nlohmann::json& j, const SmartCollection& collection) {
    j = nlohmann::json{
        {"id", collection.id.toString()}, {"name", collection.name}, {"query", collection.query}};
}

void from_json(const nlohmann::json& j, SmartCollection& collection) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("saved collection: not an object");
    const std::string id = ProjectFields::requiredText(j, "id");
    const auto uuid = Uuid::parse(id);
    if (!uuid) throw DecodingError::dataCorrupted("saved collection: \"id\" is not a UUID");
    collection.id = *uuid;
    collection.name = ProjectFields::requiredText(j, "name");
    collection.query = ProjectFields::requiredText(j, "query");
}

SmartCollectionStore::SmartCollectionStore(UserDefaults& defaults, std::string key)
    : defaults_(defaults), key_(std::move(key)) {
    load();
}

void SmartCollectionStore::load() {
    collections_.clear();
    const auto text = defaults_.jsonText(key_);
    if (!text) return;
    const auto value = json::parse(*text);
    if (!value || !value->is_array()) {
        log::warning("[projects] the saved collections under {} are not a list; reading none", key_);
        return;
    }
    std::size_t dropped = 0;
    for (const nlohmann::json& element : *value) {
        try {
            collections_.push_back(element.get<SmartCollection>());
        } catch (const std::exception&) {
            ++dropped;
        }
    }
    if (dropped > 0)
        log::warning("[projects] dropped {} unreadable saved collection(s) under {}", dropped, key_);
}

void SmartCollectionStore::save() {
    nlohmann::json list = nlohmann::json::array();
    for (const SmartCollection& c : collections_)
        list.push_back(c);
    defaults_.setJsonText(key_, json::encode(list));
}

std::optional<SmartCollection> SmartCollectionStore::add(std::string_view name, std::string_view query) {
    std::string n = text::trimmed(name);
    std::string q = text::trimmed(query);
    if (n.empty() || q.empty()) return std::nullopt;
    SmartCollection c{Uuid::random(), std::move(n), std::move(q)};
    collections_.push_back(c);
    save();
    return c;
}

void SmartCollectionStore::rename(const Uuid& id, std::string_view name) {
    std::string n = text::trimmed(name);
    if (n.empty()) return;
    for (SmartCollection& c : collections_) {
        if (c.id != id) continue;
        c.name = std::move(n);
        save();
        return;
    }
}

void SmartCollectionStore::updateQuery(const Uuid& id, std::string_view query) {
    std::string q = text::trimmed(query);
    if (q.empty()) return;
    for (SmartCollection& c : collections_) {
        if (c.id != id) continue;
        c.query = std::move(q);
        save();
        return;
    }
}

void SmartCollectionStore::remove(const Uuid& id) {
    std::erase_if(collections_, [&](const SmartCollection& c) { return c.id == id; });
    save();
}

} // namespace quillon::core
