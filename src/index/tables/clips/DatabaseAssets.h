#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaAsset.h"
#include "index/db/Database.h"
#include "sidecar/format/AestheticsObservation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// Rows of `assets`: one per clip, keyed by its id.
class DatabaseAssets {
public:
    using Clock = Database::Clock;

    explicit DatabaseAssets(Database& database) : database_(database) {}

    struct FetchedAsset {
        core::MediaAsset asset;
        std::optional<std::string> contentKey;
        bool operator==(const FetchedAsset&) const = default;
    };

    // Inserts the row, or updates only url, kind, size, created_at, modified_at and indexed_at.
    void upsert(const core::MediaAsset& asset, Clock::time_point indexedAt);
    // Every row in one transaction: all or none.
    void upsertBatch(const std::vector<core::MediaAsset>& assets, Clock::time_point indexedAt);
    std::optional<core::MediaAsset> fetchAsset(const core::AssetID& id);
    std::vector<FetchedAsset> fetchAssets(const std::vector<core::AssetID>& ids);
    std::vector<FetchedAsset> fetchAssets(const std::vector<std::string>& contentKeys);
    // The rows whose id lies under each root's path prefixes (ordered by id, at most `limit` per
    // prefix), each row once.
    std::vector<FetchedAsset> fetchAssets(const std::vector<std::filesystem::path>& underRoots,
                                          std::int64_t limit);
    std::int64_t assetCount();
    std::unordered_map<core::AssetID, std::int64_t> allRatings();
    std::unordered_map<core::AssetID, std::int64_t> allReviewFlags();
    // Every clip with an aesthetics score; with `rootPrefix`, only clips whose URL text starts with it.
    std::unordered_map<core::AssetID, sidecar::AestheticsObservation>
    aestheticsByAsset(const std::optional<std::string>& rootPrefix = std::nullopt);

    // The clip's row for code that holds the index inside its own operation; none without a row.
    // Throws on a failed read.
    static std::optional<core::MediaAsset> fetchAsset(Database::Access& access, const core::AssetID& id);
    // Points the clip's row at `url` (the id stays). Throws execFailed(-1, "db closed", "updateAssetURL")
    // when closed and the update's DatabaseError.
    static void updateAssetURL(Database::Access& access, const core::AssetID& assetID,
                               const std::filesystem::path& url);

private:
    std::vector<FetchedAsset> fetchAssetsBulk(std::string_view column,
                                              const std::vector<std::string>& values);

    Database& database_;
};

} // namespace quillon::index
