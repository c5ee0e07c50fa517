#pragma once

#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LookupEntry.h"
#include "core/palette/LookupTable.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {

// The suggestion request of a logging profile, enriched with the people the index knows, and the
// lookup-entry and jersey-pair readers the suggesters share.
class DatabaseSuggestRequest {
public:
    explicit DatabaseSuggestRequest(Database& database) : database_(database) {}

    // A player whose jersey number a clip's screen text shows next to the name.
    struct JerseyNamePair {
        std::int64_t number = 0;
        std::string name;
        bool operator==(const JerseyNamePair&) const = default;
    };
    // The suggestion schema of a profile, its people fields enriched with the cast's entities (all when
    // `castScope` is none), the rosters bound to their lookup tables and the brief's names. The last
    // request is kept (per index) and returned again while the inputs and rosterGeneration() are
    // unchanged. Throws when the entities or a roster's entries cannot be read (the previous cached
    // request stays), and execFailed(-1, "db closed", "buildLogSuggestRequest") when it must read and
    // the index is closed.
    core::LogSuggestRequest buildLogSuggestRequest(const core::LogSelectorProfile& profile,
                                                   const std::optional<std::set<std::string>>& castScope,
                                                   const std::vector<std::string>& briefEntityNames);
    // The table's entries; a roster-backed table gives one entry per distinct player name with every
    // number the name wears. Throws when the roster's entries cannot be read (or the index is closed).
    std::vector<core::LookupEntry> lookupEntries(const core::LookupTable& table);
    // Players of the profile's players fields whose numbers the clip's screen text shows beside their
    // names, each (number, name) once. Failed reads are recorded in IndexReadHealth and read as empty.
    std::vector<JerseyNamePair> jerseyNamePairs(const core::LogSelectorProfile& profile,
                                                const core::AssetID& assetID);

    // The same two inside another operation's hold of the index.
    static core::LogSuggestRequest
    buildLogSuggestRequest(Database::Access& access, const core::LogSelectorProfile& profile,
                           const std::optional<std::set<std::string>>& castScope,
                           const std::vector<std::string>& briefEntityNames);
    static std::vector<core::LookupEntry> lookupEntries(Database::Access& access,
                                                        const core::LookupTable& table);

private:
    // Adds one roster's players to a people field: options (new names only), codes and detail lines.
    static void appendRoster(Database::Access& access, const std::string& rosterID,
                             core::LogFieldDefinition& fieldDefinition, std::vector<core::LogOptionDefinition>& options,
                             std::set<std::string>& seen);

    Database& database_;
};

} // namespace quillon::index
