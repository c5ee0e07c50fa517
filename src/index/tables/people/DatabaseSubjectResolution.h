#pragma once

#include "core/common/AssetID.h"
#include "core/palette/LookupTable.h"
#include "core/subjects/Entity.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Texts of people and subject fields, and keywords, turned into entities and confirmed links to the
// clip; codes typed against lookup tables resolved through the rosters.
class DatabaseSubjectResolution {
public:
    explicit DatabaseSubjectResolution(Database& database) : database_(database) {}

    // Subject resolution of log values. Each runs in one transaction of its own unless the connection
    // is already inside one; the static forms run inside the caller's.
    // Confirms the clip's link of every live entity named (ignoring case) by one of the names; returns
    // the names of the entities newly linked.
    std::vector<std::string> linkExistingSubjects(const std::vector<std::string>& names,
                                                  const core::AssetID& assetID, const std::string& projectID);
    // Resolves each text to an entity (by name, jersey number or roster; minting one when nothing
    // matches) and confirms its link to the clip; returns the linked entities' names, each once, in
    // order of first mention.
    std::vector<std::string> confirmEntityLinks(const std::vector<std::string>& values,
                                                std::string_view defaultKind,
                                                const std::vector<std::string>& kindScope, bool resolveJersey,
                                                const core::AssetID& assetID,
                                                const std::optional<std::string>& projectID);
    // A code typed against a lookup table: the table's own rows, or for a roster-backed table the
    // roster's athletes wearing that number.
    std::vector<core::LookupHit> resolveLookup(const core::LookupTable& table, std::string_view code);

    // Forms for code that holds the index inside its own operation. When closed nothing is found, and
    // a mint throws execFailed(-1, "db closed", "upsertEntity").
    static std::vector<std::string> linkExistingSubjects(Database::Access& access,
                                                         const std::vector<std::string>& names,
                                                         const core::AssetID& assetID,
                                                         const std::string& projectID);
    static std::vector<std::string> confirmEntityLinks(Database::Access& access,
                                                       const std::vector<std::string>& values,
                                                       std::string_view defaultKind,
                                                       const std::vector<std::string>& kindScope,
                                                       bool resolveJersey, const core::AssetID& assetID,
                                                       const std::optional<std::string>& projectID);
    // resolveLookup for a jersey number written in decimal; throws when the roster cannot be read.
    static std::vector<core::LookupHit> resolveJersey(Database::Access& access,
                                                      const core::LookupTable& table, std::int64_t number);

private:
    // A new entity for the text (not stored); persons take their binding and name from the rosters.
    static core::Entity mintedEntity(Database::Access& access, std::string_view value, std::string_view kind,
                                     std::optional<std::int64_t> jersey,
                                     const std::vector<core::Entity>& among);

    Database& database_;
};

} // namespace quillon::index
