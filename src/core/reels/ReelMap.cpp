#include "core/reels/ReelMap.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace quillon::core {

ReelMap::ReelMap(const std::vector<std::pair<AssetID, std::int64_t>>& entries) {
    entries_.reserve(entries.size());
    std::int64_t running = 0;
    for (const auto& [id, duration] : entries) {
        const std::int64_t slot = std::max(duration, minimumSlotMs);
        entries_.push_back({id, slot, running});
        // Saturating: a reel cannot grow past the 64-bit range.
        running = slot > std::numeric_limits<std::int64_t>::max() - running
                      ? std::numeric_limits<std::int64_t>::max()
                      : running + slot;
    }
    totalDurationMs_ = running;
    byAsset_.resize(entries_.size());
    std::iota(byAsset_.begin(), byAsset_.end(), std::size_t{0});
    std::stable_sort(byAsset_.begin(), byAsset_.end(), [this](std::size_t a, std::size_t b) {
        return entries_[a].assetID.rawValue() < entries_[b].assetID.rawValue();
    });
}

std::optional<ReelMap::Position> ReelMap::position(std::int64_t atMs) const {
    if (entries_.empty() || atMs < 0 || atMs >= totalDurationMs_) return std::nullopt;
    const auto it = std::upper_bound(entries_.begin(), entries_.end(), atMs,
                                     [](std::int64_t t, const Entry& e) { return t < e.startOffsetMs; });
    const Entry& e = *(it - 1);
    return Position{e.assetID, atMs - e.startOffsetMs};
}

const ReelMap::Entry* ReelMap::find(const AssetID& assetID) const {
    const auto it = std::lower_bound(
        byAsset_.begin(), byAsset_.end(), assetID.rawValue(),
        [this](std::size_t i, const std::string& id) { return entries_[i].assetID.rawValue() < id; });
    if (it == byAsset_.end() || entries_[*it].assetID != assetID) return nullptr;
    return &entries_[*it];
}

std::optional<std::int64_t> ReelMap::reelPosition(const AssetID& assetID, std::int64_t tMs) const {
    const Entry* e = find(assetID);
    if (e == nullptr) return std::nullopt;
    const std::int64_t local = std::clamp<std::int64_t>(tMs, 0, e->durationMs - 1);
    // Only a saturated reel can overflow here.
    return std::min(local, std::numeric_limits<std::int64_t>::max() - e->startOffsetMs) + e->startOffsetMs;
}

std::optional<std::int64_t> ReelMap::startOffset(const AssetID& assetID) const {
    const Entry* e = find(assetID);
    if (e == nullptr) return std::nullopt;
    return e->startOffsetMs;
}

std::optional<std::int64_t> ReelMap::duration(const AssetID& assetID) const {
    const Entry* e = find(assetID);
    if (e == nullptr) return std::nullopt;
    return e->durationMs;
}

} // namespace quillon::core
