#include "index/MediaIndex.h"

namespace quillon::index {

void MediaIndex::upsert(const core::MediaAsset& asset) {
    std::lock_guard guard(mutex_);
    assets_.insert_or_assign(asset.id(), asset);
}

std::vector<core::MediaAsset> MediaIndex::all() const {
    std::lock_guard guard(mutex_);
    std::vector<core::MediaAsset> out;
    out.reserve(assets_.size());
    for (const auto& [id, asset] : assets_)
        out.push_back(asset);
    return out;
}

std::size_t MediaIndex::count() const {
    std::lock_guard guard(mutex_);
    return assets_.size();
}

} // namespace quillon::index
