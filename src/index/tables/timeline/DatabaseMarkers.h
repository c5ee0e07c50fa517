#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "sidecar/format/Marker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// Markers: pins on a clip's timeline under a newest-wins clock in `updated_at`; a delete leaves a
// tombstone (`deleted` 1) so that it travels in the sidecar, and live reads skip those. Ids are
// written as given and read back lower-cased. Every successful add, update or delete stamps the
// clip's metadata_updated_at with now(). When closed: writers do nothing (false), readers answer
// empty.
class DatabaseMarkers {
public:
    explicit DatabaseMarkers(Database& database) : database_(database) {}

    struct MarkersWithClipInfo {
        std::vector<sidecar::Marker> markers;
        std::optional<std::int64_t> durationMs;
        std::optional<double> fps;
        bool operator==(const MarkersWithClipInfo&) const = default;
    };
    // Written as given (no clamping).
    void addMarker(const sidecar::Marker& marker, const core::AssetID& assetID);
    // False without writing when the stored row's clock is newer (an equal clock is written); a
    // missing row is inserted.
    bool updateMarker(const sidecar::Marker& marker, const core::AssetID& assetID);
    // Tombstones the clip's marker whose id equals `id` lower-cased (updated_at = wall clock); nothing
    // is written when there is none.
    void deleteMarker(const std::string& id, const core::AssetID& assetID);
    // Live markers of the clip by t_ms, then id. Never throws: a failed read is recorded in
    // IndexReadHealth ("markers.forAsset") and answers with the markers read before it.
    std::vector<sidecar::Marker> markers(const core::AssetID& assetID);
    // Live markers of many clips (400 ids per statement); clips without any are absent.
    std::unordered_map<core::AssetID, std::vector<sidecar::Marker>>
    markers(const std::vector<core::AssetID>& assetIDs);
    // Empty when the statement cannot be prepared.
    std::unordered_map<core::AssetID, std::int64_t> markerCountsByAsset();
    // Live markers of clips that have an `assets` row, with the clip's duration and frame rate. Never
    // throws: a failed read is recorded in IndexReadHealth ("markers.withClipInfo") and answers with
    // the rows read before it.
    std::unordered_map<core::AssetID, MarkersWithClipInfo> liveMarkersWithClipInfo();
    // Distinct non-empty authors of live markers, byte-wise order; empty when the statement cannot be
    // prepared.
    std::vector<std::string> markerAuthors();

    // Primitives for code that holds the index inside its own operation (and transaction). The upsert
    // writes the marker as given, with no stamp.
    static void writeMarker(Database::Access& access, const core::AssetID& assetID,
                            const sidecar::Marker& marker);
    // Every row of the clip, tombstones included, by t_ms, then id. Throws on any failure.
    static std::vector<sidecar::Marker> fetchMarkers(Database::Access& access, const core::AssetID& assetID);
    // A sidecar's marker list. Authoritative: the clip's rows are replaced by the list (tombstones
    // included). Merge: a marker whose id already has a row (live or tombstone) is skipped, the rest
    // are written. Never stamps the clip; the first failure is thrown (the caller rolls back).
    static void applyMarkers(Database::Access& access, const core::AssetID& assetID,
                             const std::vector<sidecar::Marker>& markers, bool authoritative);

private:
    // The stored updated_at of (asset_id, id); none when there is no row. Throws when the read fails.
    static std::optional<double> markerClock(Database::Access& access, const core::AssetID& assetID,
                                             const std::string& id);

    Database& database_;
};

} // namespace quillon::index
