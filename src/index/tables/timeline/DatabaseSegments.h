#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "sidecar/format/Segment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// Segments: named spans of a clip (out exclusive) under a newest-wins clock in
// `updated_at`; a delete leaves a tombstone (`deleted` 1) so that it travels in
// the sidecar, and live reads skip those. Ids are written as given and read
// back lower-cased. Every successful add, update or delete stamps the clip's
// metadata_updated_at with now(). When closed: writers do nothing (false),
// readers answer empty.
class DatabaseSegments {
public:
    explicit DatabaseSegments(Database& database) : database_(database) {}

    struct SegmentsWithClipInfo {
        std::vector<sidecar::Segment> segments; // without fields and confidences
        std::optional<std::int64_t> durationMs;
        std::optional<double> fps;
        bool operator==(const SegmentsWithClipInfo&) const = default;
    };
    // Swaps an inverted span; false without writing for a zero-length one.
    bool addSegment(const sidecar::Segment& segment, const core::AssetID& assetID);
    // As addSegment, and false without writing when the stored row's clock is
    // newer (an equal clock is written); a missing row is inserted.
    bool updateSegment(const sidecar::Segment& segment, const core::AssetID& assetID);
    // Tombstones the clip's segment whose id equals `id` lower-cased (updated_at
    // = wall clock); nothing is written when there is none.
    void deleteSegment(const std::string& id, const core::AssetID& assetID);
    // Live segments of the clip by t_in_ms, then id.
    std::vector<sidecar::Segment> segments(const core::AssetID& assetID);
    // Live segments of many clips (400 ids per statement); clips without any are
    // absent.
    std::unordered_map<core::AssetID, std::vector<sidecar::Segment>>
    segments(const std::vector<core::AssetID>& assetIDs);
    std::unordered_map<core::AssetID, std::int64_t> segmentCountsByAsset();
    // Live segments of clips that have an `assets` row, with the clip's duration
    // and frame rate.
    std::unordered_map<core::AssetID, SegmentsWithClipInfo> liveSegmentsWithClipInfo();
    // Distinct non-empty authors of live segments, byte-wise order.
    std::vector<std::string> segmentAuthors();

    // Primitives for code that holds the index inside its own operation (and
    // transaction). The upsert writes the segment as given: no normalisation, no
    // stamp.
    static void writeSegment(Database::Access& access, const core::AssetID& assetID,
                             const sidecar::Segment& segment);
    // Every row of the clip, tombstones included, by t_in_ms, then id. Throws on
    // any failure.
    static std::vector<sidecar::Segment> fetchSegments(Database::Access& access,
                                                       const core::AssetID& assetID);
    // The stored updated_at of (asset_id, id); none when there is no row. Throws
    // when the read fails.
    static std::optional<double> segmentClock(Database::Access& access, const core::AssetID& assetID,
                                              const std::string& id);
    // A sidecar's segment list. Authoritative: the clip's rows are replaced by
    // the list (tombstones included). Merge: a segment whose id already has a row
    // (live or tombstone) is skipped, the rest are written. Never stamps the
    // clip; the first failure is thrown (the caller rolls back).
    static void applySegments(Database::Access& access, const core::AssetID& assetID,
                              const std::vector<sidecar::Segment>& segments, bool authoritative);

private:
    // `fields` as compact JSON with sorted keys; none (NULL) for none or an empty
    // map.
    static std::optional<std::string>
    segmentFieldsJSON(const std::optional<sidecar::Segment::Fields>& fields);
    // None for NULL, empty text or text that is not an object of string arrays.
    static std::optional<sidecar::Segment::Fields> segmentFields(const std::optional<std::string>& json);

    Database& database_;
};

} // namespace quillon::index
