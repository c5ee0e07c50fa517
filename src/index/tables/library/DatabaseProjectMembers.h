#pragma once

#include "core/projects/ClipProject.h"
#include "core/time/UnixTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

class Database;

// The project members cache (`project_members`): the content keys each project pins, and the two small
// helpers beside it.
class DatabaseProjectMembers {
public:
    explicit DatabaseProjectMembers(Database& database) : database_(database) {}

    struct ProjectMemberRef {
        std::string contentKey;
        std::optional<std::string> pathHint;
        core::UnixTime updatedAt{};
        bool operator==(const ProjectMemberRef&) const = default;
    };
    struct ProjectMemberSummary {
        std::string projectID;
        std::int64_t memberCount = 0;
        std::optional<std::string> samplePathHint;
        bool operator==(const ProjectMemberSummary&) const = default;
    };
    // One reference per content key of the project's live pins (the latest updatedAt wins, the first on
    // a tie), sorted by content key; empty for a deleted project.
    static std::vector<ProjectMemberRef> projectMemberRefs(const core::ClipProject& project);
    // Replaces the project's cached rows in one transaction (all or none); the id is lower-cased. Two
    // references with one content key fail the call. Does nothing when closed.
    void upsertProjectMembers(const std::string& projectID, const std::vector<ProjectMemberRef>& members);
    // Does nothing when closed.
    void deleteProjectMembers(const std::string& projectID);
    // The reads answer empty when closed. Content keys compare exactly; project ids are lower-cased.
    std::vector<std::string> projectIDs(const std::string& forContentKey);
    std::vector<std::string> contentKeys(const std::string& inProject);
    std::vector<std::string> contentKeys(const std::set<std::string>& inProjects);
    std::vector<ProjectMemberRef> projectMembers(const std::string& projectID);
    // Largest projects first.
    std::vector<ProjectMemberSummary> projectIDsWithCachedMembers();
    // Whether this file has an `assets` table. Never throws; false when closed.
    bool carriesAssetIndex();
    // Consecutive slices of `size` (at least 1) elements, the last holding the rest.
    static std::vector<std::vector<std::string>> chunked(const std::vector<std::string>& values,
                                                         std::size_t size);

private:
    Database& database_;
};

} // namespace quillon::index
