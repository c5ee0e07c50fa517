#include "core/subjects/Entity.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/common/CanonicalText.h"
#include "core/palette/LookupResolver.h"
#include "core/subjects/ProjectFields.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quillon::core {

Entity::Entity(std::string_view id, std::string kind, std::string name, std::vector<std::string> aliases,
               std::string recognitionMode, std::optional<JerseyBinding> jerseyBinding, bool deleted,
               UnixTime createdAt, UnixTime updatedAt)
    : id(text::lowercased(id)), kind(std::move(kind)), recognitionMode(std::move(recognitionMode)),
      jerseyBinding(std::move(jerseyBinding)), name(std::move(name)), aliases(std::move(aliases)),
      deleted(deleted), createdAt(createdAt), updatedAt(updatedAt) {}

std::optional<std::string> Entity::displayName() const {
    if (name.empty()) return std::nullopt;
    return name;
}

std::string Entity::defaultRecognitionMode(std::string_view kind) {
    return std::string(kind == kindPerson ? recognitionModeFace : recognitionModeVisual);
}

std::string Entity::resolvedRecognitionMode() const {
    return recognitionMode.empty() ? defaultRecognitionMode(kind) : recognitionMode;
}

bool Entity::usesVisualRecognition() const {
    return resolvedRecognitionMode() == recognitionModeVisual;
}

bool Entity::isVisualAthlete() const {
    return isPerson() && usesVisualRecognition();
}

RecognitionSignals Entity::recognitionSignals() const {
    RecognitionSignals signals;
    const std::string mode = resolvedRecognitionMode();
    if (mode == recognitionModeFace)
        signals |= RecognitionSignals::face;
    else if (mode == recognitionModeVisual)
        signals |= RecognitionSignals::visual;
    if (jerseyBinding) signals |= RecognitionSignals::jersey;
    return signals;
}

std::string Entity::foldedName(std::string_view name) {
    const std::string trimmedName = text::trimmed(name);
    std::string collapsed;
    collapsed.reserve(trimmedName.size());
    bool inSpace = false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(trimmedName.data());
    const auto length = static_cast<std::int32_t>(trimmedName.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!inSpace) collapsed.push_back(' ');
            inSpace = true;
            continue;
        }
        inSpace = false;
        collapsed.append(trimmedName, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return text::foldForLookup(collapsed);
}

std::optional<Entity> Entity::resolveExisting(const std::optional<std::string>& name,
                                              std::optional<std::int64_t> jersey,
                                              const std::vector<Entity>& among, bool requirePersonKind) {
    if (jersey) {
        const Entity* found = nullptr;
        for (const Entity& e : among) {
            if (e.deleted || !e.isPerson() || !e.jerseyBinding || e.jerseyBinding->number != *jersey)
                continue;
            if (found) return std::nullopt; // an ambiguous number is never resolved
            found = &e;
        }
        if (found) return *found;
    }
    const std::string trimmedName = text::trimmed(name.value_or(std::string()));
    if (trimmedName.empty()) return std::nullopt;
    const std::string wanted = foldedName(trimmedName);
    for (const Entity& e : among) {
        if (e.deleted || (requirePersonKind && !e.isPerson())) continue;
        if (foldedName(e.name) == wanted) return e;
    }
    return std::nullopt;
}

std::string Entity::canonicalizingJerseyComposite(std::string_view text, const std::vector<Entity>& among) {
    const auto split = LookupResolver::splitEmbeddedJersey(text);
    if (!split) return std::string(text);
    const auto found = resolveExisting(split->name, split->number, among, false);
    return found ? found->name : std::string(text);
}

std::string Entity::encodedText(const Entity& entity) {
    const nlohmann::json j = entity;
    if (!ProjectFields::allNumbersFinite(j)) return {};
    return json::encode(j);
}

Entity Entity::merged(const Entity& a, const Entity& b) {
    const Entity* winner = nullptr;
    if (a.updatedAt != b.updatedAt)
        winner = a.updatedAt > b.updatedAt ? &a : &b;
    else if (a.deleted != b.deleted)
        winner = a.deleted ? &a : &b;
    else if (a == b)
        winner = &a;
    else
        winner = detail::canonicalCompare(encodedText(b), encodedText(a)) < 0 ? &b : &a;
    Entity result = *winner;
    result.createdAt = std::min(a.createdAt, b.createdAt);
    return result;
}

std::vector<Entity> Entity::mergedEntities(const std::vector<Entity>& a, const std::vector<Entity>& b) {
    std::vector<Entity> out;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto* list : {&a, &b}) {
        for (const Entity& e : *list) {
            auto [it, inserted] = index.try_emplace(detail::canonicalForm(e.id), out.size());
            if (inserted)
                out.push_back(e);
            else
                out[it->second] = merged(out[it->second], e);
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Entity& x, const Entity& y) { return detail::canonicalLess(x.id, y.id); });
    return out;
}

void to_json(nlohmann::json& j, const JerseyBinding& binding) {
    j = nlohmann::json::object();
    j["number"] = binding.number;
    if (binding.scope) j["scope"] = *binding.scope;
}

void from_json(const nlohmann::json& j, JerseyBinding& binding) {
    binding = JerseyBinding{};
    if (!j.is_object()) return;
    binding.number = ProjectFields::lenientInteger(j, "number").value_or(0);
    binding.scope = ProjectFields::lenientText(j, "scope");
}

void to_json(nlohmann::json& j, const Entity& e) {
    j = nlohmann::json::object();
    j["id"] = e.id;
    j["kind"] = e.kind;
    j["name"] = e.name;
    if (!e.aliases.empty()) j["aliases"] = e.aliases;
    if (e.deleted) j["deleted"] = true;
    if (!e.recognitionMode.empty()) j["recognition_mode"] = e.recognitionMode;
    if (e.jerseyBinding) j["jersey_binding"] = *e.jerseyBinding;
    j["created_at"] = unixSeconds(e.createdAt);
    j["updated_at"] = unixSeconds(e.updatedAt);
}

void from_json(const nlohmann::json& j, Entity& e) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("entity: not an object");
    Entity out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    if (auto kind = ProjectFields::strictText(j, "kind")) out.kind = std::move(*kind);
    if (auto name = ProjectFields::strictText(j, "name")) out.name = std::move(*name);
    out.aliases = ProjectFields::lenientTextList(j, "aliases").value_or(std::vector<std::string>{});
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.recognitionMode = ProjectFields::lenientText(j, "recognition_mode").value_or(std::string());
    if (const auto* v = JsonFields::member(j, "jersey_binding"); v && v->is_object())
        out.jerseyBinding = v->get<JerseyBinding>();
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    e = std::move(out);
}

} // namespace quillon::core
