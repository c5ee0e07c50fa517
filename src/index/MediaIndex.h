#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaAsset.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// A minimal in-memory catalogue of assets by id; nothing persists.
class MediaIndex {
public:
    // Stores the asset under its id, replacing any earlier one.
    void upsert(const core::MediaAsset& asset);
    // In no particular order.
    std::vector<core::MediaAsset> all() const;
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<core::AssetID, core::MediaAsset> assets_;
};

} // namespace quillon::index
