#pragma once

#include "core/subjects/Entity.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/subjects/SubjectAnchor.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::core {

// The library's knowledge of one volume, kept with its media in ".quillon/vault.json": the user's own
// logging profiles, team rosters, people, items and places, subject anchors and per-task engine choices.
// Writers merge their state into what is on disk, so two machines never erase each other's work.
struct VaultManifest {
    static constexpr std::int64_t currentFormatVersion = 1;

    // A team sheet.
    struct Roster {
        // One player line.
        struct Entry {
            std::int64_t number = 0;
            std::string name;
            std::optional<std::string> position;
            bool operator==(const Entry&) const = default;
        };

        std::string id;
        std::string name;
        std::optional<std::string> team;
        std::optional<std::string> sport;
        std::optional<std::string> season;
        std::optional<std::string> side;
        UnixTime createdAt{};
        UnixTime updatedAt{};
        std::vector<Entry> entries;
        bool operator==(const Roster&) const = default;
    };

    // What was found at a manifest's location.
    struct Loaded;

    std::int64_t formatVersion = currentFormatVersion;
    UnixTime updatedAt{};
    std::optional<std::string> generator;
    std::vector<LogSelectorProfile> profiles;
    std::vector<Roster> rosters;
    std::vector<Entity> entities;
    std::vector<SubjectAnchor> subjectAnchors;
    std::map<std::string, std::string> modelRegistry; // model task text to engine id

    // root/.quillon/vault.json
    static std::filesystem::path url(const std::filesystem::path& root);
    // Nothing when the file is missing or unreadable, is not JSON or not a JSON object. Never throws.
    static std::optional<VaultManifest> read(const std::filesystem::path& file);
    // As read(), telling an unreadable file apart from a missing or damaged one.
    static Loaded load(const std::filesystem::path& file);
    // Creates the folder and writes the manifest atomically (pretty-printed, keys sorted). Throws
    // FileError, or ProjectError (notEncodable) for a number that is not finite. Refuses (FileError) when
    // a file is at the location but cannot be read: it is never replaced unseen.
    void write(const std::filesystem::path& file) const;
    // The pretty-printed file text.
    static std::string encode(const VaultManifest& manifest);
    static VaultManifest decode(const nlohmann::json& object);

    // The manifest to write: local state merged into what is on disk (an absent disk manifest counts as
    // empty). Built-in profiles never enter; updatedAt is now; disk registry keys in `removed` are dropped
    // before local entries are set over it.
    static VaultManifest
    merged(const std::vector<LogSelectorProfile>& localProfiles, const std::vector<Roster>& localRosters,
           const std::vector<Entity>& localEntities, const std::vector<SubjectAnchor>& localSubjectAnchors,
           const std::map<std::string, std::string>& localModelRegistry,
           const std::set<std::string>& removedModelRegistryKeys, const std::optional<VaultManifest>& disk,
           const std::optional<std::string>& generator);
    // One element per id; a later element replaces an earlier one only when strictly newer (the first
    // list wins ties); sorted by id.
    static std::vector<LogSelectorProfile> mergedProfiles(const std::vector<LogSelectorProfile>& a,
                                                          const std::vector<LogSelectorProfile>& b);
    static std::vector<Roster> mergedRosters(const std::vector<Roster>& a, const std::vector<Roster>& b);
    static std::vector<Entity> mergedEntities(const std::vector<Entity>& a, const std::vector<Entity>& b) {
        return Entity::mergedEntities(a, b);
    }
    static std::vector<SubjectAnchor> mergedSubjectAnchors(const std::vector<SubjectAnchor>& a,
                                                           const std::vector<SubjectAnchor>& b) {
        return SubjectAnchor::mergedAnchors(a, b);
    }
    // The manifest's profiles that the local set lacks or holds in an older version, in manifest order.
    static std::vector<LogSelectorProfile> profilesToImport(const std::vector<LogSelectorProfile>& local,
                                                            const std::vector<LogSelectorProfile>& manifest);

    bool operator==(const VaultManifest&) const = default;
};

struct VaultManifest::Loaded {
    std::optional<VaultManifest> manifest; // a readable JSON object
    // A file is there but its bytes could not be read (an I/O or permission error): nothing may be
    // written over it, since what it holds is unknown.
    bool unreadable = false;
};

// Rosters: "id" and "name" required texts; "team", "sport", "season", "side" optional texts (another
// type drops the roster); dates follow the date rule; "entries" read element by element, a bad entry
// dropped alone. Entries: "number" integer and "name" text required, "position" optional text.
void to_json(nlohmann::json& j, const VaultManifest::Roster::Entry& entry);
void from_json(const nlohmann::json& j, VaultManifest::Roster::Entry& entry);
void to_json(nlohmann::json& j, const VaultManifest::Roster& roster);
void from_json(const nlohmann::json& j, VaultManifest::Roster& roster);

} // namespace quillon::core
