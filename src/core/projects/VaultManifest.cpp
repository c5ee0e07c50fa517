#include "core/projects/VaultManifest.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "core/common/Log.h"
#include "core/common/CanonicalText.h"
#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/projects/ProjectError.h"
#include "core/subjects/ProjectFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <unordered_map>

namespace quillon::core {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Elements of a list that decode; the others are dropped alone. Anything but a list reads as empty.
template <class T> std::vector<T> lossyList(const Json& object, const char* key) {
    std::vector<T> out;
    const Json* list = JsonFields::member(object, key);
    if (!list || !list->is_array()) return out;
    out.reserve(list->size());
    for (const Json& element : *list) {
        try {
            out.push_back(element.get<T>());
        } catch (const std::exception&) {
            // dropped
        }
    }
    return out;
}

template <class T> Json jsonList(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& item : items)
        out.push_back(item);
    return out;
}

double profileTime(const LogSelectorProfile& p) {
    return p.updatedAt.value_or(0);
}

// Walks `a` then `b`, keeping one element per id; a later one replaces the kept one only when newer.
template <class T, class Time>
std::vector<T> mergedByNewer(const std::vector<T>& a, const std::vector<T>& b, Time time) {
    std::vector<T> out;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto* list : {&a, &b}) {
        for (const T& item : *list) {
            auto [it, inserted] = index.try_emplace(item.id, out.size());
            if (inserted)
                out.push_back(item);
            else if (time(item) > time(out[it->second]))
                out[it->second] = item;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const T& x, const T& y) { return detail::canonicalLess(x.id, y.id); });
    return out;
}

} // namespace

void to_json(Json& j, const VaultManifest::Roster::Entry& entry) {
    j = Json{{"number", entry.number}, {"name", entry.name}};
    if (entry.position) j["position"] = *entry.position;
}

void from_json(const Json& j, VaultManifest::Roster::Entry& entry) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("roster entry: not an object");
    const auto number = ProjectFields::strictInteger(j, "number");
    if (!number) throw DecodingError::dataCorrupted("roster entry: \"number\" is missing");
    VaultManifest::Roster::Entry out;
    out.number = *number;
    out.name = ProjectFields::requiredText(j, "name");
    out.position = ProjectFields::strictText(j, "position");
    entry = std::move(out);
}

void to_json(Json& j, const VaultManifest::Roster& r) {
    j = Json{{"id", r.id},
             {"name", r.name},
             {"created_at", unixSeconds(r.createdAt)},
             {"updated_at", unixSeconds(r.updatedAt)},
             {"entries", jsonList(r.entries)}};
    if (r.team) j["team"] = *r.team;
    if (r.sport) j["sport"] = *r.sport;
    if (r.season) j["season"] = *r.season;
    if (r.side) j["side"] = *r.side;
}

void from_json(const Json& j, VaultManifest::Roster& roster) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("roster: not an object");
    VaultManifest::Roster out;
    out.id = ProjectFields::requiredText(j, "id");
    out.name = ProjectFields::requiredText(j, "name");
    out.team = ProjectFields::strictText(j, "team");
    out.sport = ProjectFields::strictText(j, "sport");
    out.season = ProjectFields::strictText(j, "season");
    out.side = ProjectFields::strictText(j, "side");
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    // One bad player line costs only that line, never the roster's other entries.
    out.entries = lossyList<VaultManifest::Roster::Entry>(j, "entries");
    roster = std::move(out);
}

fs::path VaultManifest::url(const fs::path& root) {
    return root / ".quillon" / "vault.json";
}

VaultManifest VaultManifest::decode(const Json& object) {
    if (!object.is_object()) throw DecodingError::dataCorrupted("vault manifest: not an object");
    VaultManifest m;
    m.formatVersion = ProjectFields::lenientInteger(object, "format_version").value_or(1);
    m.updatedAt = ProjectFields::readUnixDate(object, "updated_at");
    m.generator = ProjectFields::lenientText(object, "generator");
    m.profiles = lossyList<LogSelectorProfile>(object, "profiles");
    m.rosters = lossyList<Roster>(object, "rosters");
    m.entities = lossyList<Entity>(object, "entities");
    m.subjectAnchors = lossyList<SubjectAnchor>(object, "subject_anchors");
    if (const Json* registry = JsonFields::member(object, "model_registry");
        registry && registry->is_object()) {
        std::map<std::string, std::string> map;
        bool allText = true;
        for (const auto& [key, value] : registry->items()) {
            if (!value.is_string()) {
                allText = false;
                break;
            }
            map.emplace(key, value.get<std::string>());
        }
        if (allText) m.modelRegistry = std::move(map);
    }
    return m;
}

VaultManifest::Loaded VaultManifest::load(const fs::path& file) {
    Loaded out;
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFileIfExists(file);
    } catch (const FileError& e) {
        log::warning("[vault] cannot read {}: {}", file.string(), e.what());
        out.unreadable = true;
        return out;
    }
    if (!bytes) return out;
    const auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return out;
    out.manifest = decode(*value);
    return out;
}

std::optional<VaultManifest> VaultManifest::read(const fs::path& file) {
    return load(file).manifest;
}

std::string VaultManifest::encode(const VaultManifest& m) {
    Json j = Json{{"format_version", m.formatVersion}, {"updated_at", unixSeconds(m.updatedAt)},
                  {"profiles", jsonList(m.profiles)},  {"rosters", jsonList(m.rosters)},
                  {"entities", jsonList(m.entities)},  {"subject_anchors", jsonList(m.subjectAnchors)},
                  {"model_registry", Json::object()}};
    for (const auto& [task, engine] : m.modelRegistry)
        j["model_registry"][task] = engine;
    if (m.generator) j["generator"] = *m.generator;
    if (!ProjectFields::allNumbersFinite(j))
        throw ProjectError::notEncodable("vault manifest holds a number that is not finite");
    return json::encodePretty(j);
}

void VaultManifest::write(const fs::path& file) const {
    const fs::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw FileError::failed("create directory", folder, ec.value());
    }
    const std::string bytes = encode(*this);
    // A file whose bytes cannot be read may hold other machines' entities and anchors: never replace it
    // unseen. (Bytes that are not a manifest are replaced.)
    (void)readRegularFileIfExists(file);
    atomicWriteFile(file, bytes);
}

VaultManifest VaultManifest::merged(const std::vector<LogSelectorProfile>& localProfiles,
                                    const std::vector<Roster>& localRosters,
                                    const std::vector<Entity>& localEntities,
                                    const std::vector<SubjectAnchor>& localSubjectAnchors,
                                    const std::map<std::string, std::string>& localModelRegistry,
                                    const std::set<std::string>& removedModelRegistryKeys,
                                    const std::optional<VaultManifest>& disk,
                                    const std::optional<std::string>& generator) {
    static const VaultManifest empty{};
    const VaultManifest& d = disk ? *disk : empty;
    std::vector<LogSelectorProfile> userProfiles;
    for (const LogSelectorProfile& p : localProfiles)
        if (!p.isBuiltin) userProfiles.push_back(p);

    VaultManifest out;
    out.formatVersion = currentFormatVersion;
    out.updatedAt = UnixTime(std::chrono::system_clock::now());
    out.generator = generator;
    out.profiles = mergedProfiles(userProfiles, d.profiles);
    out.rosters = mergedRosters(localRosters, d.rosters);
    out.entities = Entity::mergedEntities(localEntities, d.entities);
    out.subjectAnchors = SubjectAnchor::mergedAnchors(localSubjectAnchors, d.subjectAnchors);
    for (const auto& [key, value] : d.modelRegistry)
        if (!removedModelRegistryKeys.contains(key)) out.modelRegistry.emplace(key, value);
    for (const auto& [key, value] : localModelRegistry)
        out.modelRegistry.insert_or_assign(key, value);
    return out;
}

std::vector<LogSelectorProfile> VaultManifest::mergedProfiles(const std::vector<LogSelectorProfile>& a,
                                                              const std::vector<LogSelectorProfile>& b) {
    return mergedByNewer(a, b, profileTime);
}

std::vector<VaultManifest::Roster> VaultManifest::mergedRosters(const std::vector<Roster>& a,
                                                                const std::vector<Roster>& b) {
    return mergedByNewer(a, b, [](const Roster& r) { return r.updatedAt; });
}

std::vector<LogSelectorProfile>
VaultManifest::profilesToImport(const std::vector<LogSelectorProfile>& local,
                                const std::vector<LogSelectorProfile>& manifest) {
    std::unordered_map<std::string, double> localTimes;
    for (const LogSelectorProfile& p : local)
        localTimes.insert_or_assign(p.id, profileTime(p));
    std::vector<LogSelectorProfile> out;
    for (const LogSelectorProfile& p : manifest) {
        const auto it = localTimes.find(p.id);
        if (it == localTimes.end() || profileTime(p) > it->second) out.push_back(p);
    }
    return out;
}

} // namespace quillon::core
