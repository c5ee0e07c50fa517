#pragma once

#include "core/common/AssetID.h"
#include "core/subjects/Entity.h"
#include "index/db/Database.h"
#include "index/tables/people/NumberedSubjectRow.h"
#include "index/tables/people/SubjectLink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::index {

// People, items and places (`entities`), their links to clips (`subject_links`) with the clip's
// "subject:" tag mirror, the roster lookups by jersey number, and the jersey numbers read in clips.
class DatabaseEntities {
public:
    explicit DatabaseEntities(Database& database) : database_(database) {}

    // One jersey number read in a clip.
    using NumberedSubjectRow = index::NumberedSubjectRow;
    // A roster entry wearing a number, with its roster.
    struct RosterMatch {
        std::string rosterID;
        std::string rosterName;
        std::optional<std::string> side;
        std::int64_t number = 0;
        std::string name;
        std::optional<std::string> position;
        bool operator==(const RosterMatch&) const = default;
    };
    // The athletes wearing one number on any roster, and the team (or roster name) they play for.
    struct RosterAthletes {
        std::vector<std::string> names;
        std::optional<std::string> scope;
        bool operator==(const RosterAthletes&) const = default;
    };

    // Every entity ordered by id, tombstones only with includeDeleted. Empty when closed.
    std::vector<core::Entity> entities(bool includeDeleted);
    // The entity (tombstones included) whose id is the lower-cased id; none when closed.
    std::optional<core::Entity> entity(std::string_view id);
    // Inserts or wholly replaces the entity's row, then bumps the roster generation.
    void upsertEntity(const core::Entity& entity);
    // Makes the (entity, clip) link confirmed whatever its state (a new row: confidence 0, best frame
    // bestTMs or 0); keeps the stored best frame and project when none is given; re-mirrors the clip's
    // "subject:" tags. True when the row or the tags changed; false when closed.
    bool confirmSubjectPresence(std::string_view entityID, const core::AssetID& assetID,
                                std::optional<std::int64_t> bestTMs,
                                const std::optional<std::string>& projectID);
    // Deletes the (entity, clip) link; the tag mirror is the caller's. True when a row went; false when
    // closed.
    bool removeSubjectLink(std::string_view entityID, const core::AssetID& assetID);
    // The clip's tags of source "subject" become "subject:<name>" of every confirmed, live, named entity.
    // True when the tags changed; false when closed.
    bool reconcileSubjectTagMirror(const core::AssetID& assetID);
    // Clips with at least one confirmed link. Empty when closed.
    std::unordered_set<core::AssetID> assetIDsWithConfirmedSubjectLinks();
    // The entity's links (of one project when given; undecided ones only when asked), by confidence
    // descending, then clip id. Empty when closed.
    std::vector<SubjectLink> subjectLinks(std::string_view entityID,
                                          const std::optional<std::string>& projectID, bool undecidedOnly);
    // Roster reads; empty results when closed.
    RosterAthletes rosterAthletes(std::int64_t wearing);
    std::optional<core::JerseyBinding> rosterJerseyBinding(std::string_view forAthleteName);
    // Entries wearing the number (in the given rosters only, when the list is not empty), by roster
    // side, roster name and athlete name.
    std::vector<RosterMatch> athletesForJersey(std::int64_t number,
                                               const std::optional<std::vector<std::string>>& inRosters);
    // The clip's jersey numbers: most frames seen first, then higher confidence, then lower number.
    std::vector<NumberedSubjectRow> numberedSubjects(const core::AssetID& id);
    // Per clip, its first jersey number in numberedSubjects order. Throws when closed.
    std::unordered_map<core::AssetID, NumberedSubjectRow> topNumberedSubjectByAsset();

    // Forms for code that holds the index inside its own operation (and transaction). The reads answer
    // empty when closed (numberedSubjects excepted) and throw on a failed statement.
    static std::vector<core::Entity> entities(Database::Access& access, bool includeDeleted);
    // The upsert alone; the roster generation is the caller's.
    static void writeEntity(Database::Access& access, const core::Entity& entity);
    // The link and the tag mirror, inside the caller's transaction. The index must be open.
    static bool confirmSubjectPresence(Database::Access& access, std::string_view entityID,
                                       const core::AssetID& assetID, std::optional<std::int64_t> bestTMs,
                                       const std::optional<std::string>& projectID);
    static std::vector<SubjectLink> subjectLinks(Database::Access& access, std::string_view entityID,
                                                 const std::optional<std::string>& projectID,
                                                 bool undecidedOnly);
    static RosterAthletes rosterAthletes(Database::Access& access, std::int64_t wearing);
    static std::optional<core::JerseyBinding> rosterJerseyBinding(Database::Access& access,
                                                                  std::string_view forAthleteName);
    static std::vector<RosterMatch>
    athletesForJersey(Database::Access& access, std::int64_t number,
                      const std::optional<std::vector<std::string>>& inRosters);
    // Throws execFailed(-1, "db closed", ...) when closed.
    static std::vector<NumberedSubjectRow> numberedSubjects(Database::Access& access,
                                                            const core::AssetID& assetID);

    // The tag mirror inside the caller's transaction. The index must be open.
    static bool reconcileSubjectTagMirror(Database::Access& access, const core::AssetID& assetID);

private:

    Database& database_;
};

} // namespace quillon::index
