#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::core {

// Clips laid end to end on a reel. The first slot starts at 0; each next one where the previous ends;
// a slot covers start ... start + duration − 1.
class ReelMap {
public:
    struct Entry {
        AssetID assetID;
        std::int64_t durationMs = 0; // the slot length, at least minimumSlotMs
        std::int64_t startOffsetMs = 0;
        bool operator==(const Entry&) const = default;
    };

    struct Position {
        AssetID assetID;
        std::int64_t tMs = 0; // clip time
        bool operator==(const Position&) const = default;
    };

    static constexpr std::int64_t minimumSlotMs = 1;

    ReelMap() = default;
    // Clips in reel order with their durations; a duration below 1 gets a 1 ms slot.
    explicit ReelMap(const std::vector<std::pair<AssetID, std::int64_t>>& entries);

    const std::vector<Entry>& entries() const { return entries_; }
    std::int64_t totalDurationMs() const { return totalDurationMs_; }
    bool isEmpty() const { return entries_.empty(); }

    // The clip and clip time at a reel time; absent outside 0 ..< total.
    std::optional<Position> position(std::int64_t atMs) const;
    // The reel time of a clip time, clamped into the clip's slot; absent for a clip not on the reel.
    std::optional<std::int64_t> reelPosition(const AssetID& assetID, std::int64_t tMs) const;
    std::optional<std::int64_t> startOffset(const AssetID& assetID) const;
    std::optional<std::int64_t> duration(const AssetID& assetID) const;

    bool operator==(const ReelMap& other) const {
        return entries_ == other.entries_ && totalDurationMs_ == other.totalDurationMs_;
    }

private:
    const Entry* find(const AssetID& assetID) const;

    std::vector<Entry> entries_;
    std::int64_t totalDurationMs_ = 0;
    std::vector<std::size_t> byAsset_; // entry positions sorted (stably) by asset id
};

} // namespace quillon::core
