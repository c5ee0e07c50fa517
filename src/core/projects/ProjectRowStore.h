#pragma once

#include "core/common/AssetID.h"
#include "core/library/BucketReadPolicy.h"
#include "core/media/MediaAsset.h"
#include "core/projects/ProjectMember.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quillon::core {

// The clips found for the open project's members (its rows), with the lookup maps over them, the member
// volume each row was read from, the rows that are offline, the projects the rows cover, and whether
// filling has finished. A value owned by the library model.
class ProjectRowStore {
public:
    struct Unfilled {
        bool operator==(const Unfilled&) const = default;
    };
    struct Filling {
        std::string projectID;
        bool operator==(const Filling&) const = default;
    };
    struct Filled {
        std::string projectID;
        std::chrono::system_clock::time_point at;
        bool operator==(const Filled&) const = default;
    };
    using Fill = std::variant<Unfilled, Filling, Filled>;

    ProjectRowStore() = default;

    const Fill& fill() const { return fill_; }
    const std::vector<MediaAsset>& rows() const { return rows_; }
    const std::unordered_map<AssetID, MediaAsset>& rowByID() const { return rowByID_; }
    const std::unordered_map<std::string, AssetID>& assetIDByContentKey() const {
        return assetIDByContentKey_;
    }
    const std::unordered_map<std::string, AssetID>& assetIDByPath() const { return assetIDByPath_; }
    // No entry: the primary index; an entry without a volume: recorded without one.
    const BucketReadPolicy::RecordedVolumes& volumeByID() const { return volumeByID_; }
    const std::unordered_set<std::string>& covered() const { return covered_; }
    const std::unordered_map<AssetID, std::string>& contentKeyByID() const { return contentKeyByID_; }
    const std::unordered_set<AssetID>& offlineIDs() const { return offlineIDs_; }

    // Starts filling a project; the rows stay when the fill already names it, else everything is cleared.
    void begin(std::string_view projectID);
    // The project the fill names (filling or filled).
    std::optional<std::string> currentProjectID() const;
    void reset() { *this = ProjectRowStore(); }
    // Adds a project whose members share these rows; no effect while unfilled.
    void cover(std::string_view projectID);
    bool covers(std::string_view projectID) const { return covered_.contains(std::string(projectID)); }
    // Inserts or replaces a row (one per id, in first-insert order). A content key keeps the first row
    // inserted for it; an earlier path entry of the same id stays.
    void upsert(const MediaAsset& asset, const std::optional<std::string>& contentKey,
                const BucketReadPolicy::Target& routing, bool offline);
    // Removes a row and the map entries that point at it. Another row of the same content key does not
    // take over its entry.
    void withdraw(const AssetID& id);
    // Marks the fill finished when it names the project.
    void finish(std::string_view projectID, std::chrono::system_clock::time_point at);
    bool isSettled(std::string_view projectID) const;
    bool owns(std::string_view projectID) const;
    bool holds(const AssetID& id) const { return rowByID_.contains(id); }

    // The member's row (by content key, then path key).
    std::optional<MediaAsset> resolve(const ProjectMember& member) const;
    // As resolve(), but nothing for an offline row.
    std::optional<MediaAsset> resolveLive(const ProjectMember& member) const;
    struct Resolution {
        std::vector<MediaAsset> assets; // distinct rows in order of first resolution, offline ones included
        std::size_t unresolved = 0;     // members with no row
    };
    Resolution resolveAll(const std::vector<ProjectMember>& members) const;
    // The number of distinct online rows the members resolve to.
    std::size_t resolvedCount(const std::vector<ProjectMember>& members) const;

private:
    const MediaAsset* rowFor(const ProjectMember& member) const;

    Fill fill_{Unfilled{}};
    std::vector<MediaAsset> rows_;
    std::unordered_map<AssetID, MediaAsset> rowByID_;
    std::unordered_map<std::string, AssetID> assetIDByContentKey_;
    std::unordered_map<std::string, AssetID> assetIDByPath_;
    BucketReadPolicy::RecordedVolumes volumeByID_;
    std::unordered_set<std::string> covered_;
    std::unordered_map<AssetID, std::string> contentKeyByID_;
    std::unordered_set<AssetID> offlineIDs_;
    std::unordered_map<AssetID, std::size_t> rowIndex_;
};

} // namespace quillon::core
