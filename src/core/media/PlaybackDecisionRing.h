#pragma once

#include "core/media/PlaybackDecision.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace quillon::core {

// The most recent playback decisions, newest first, at most `capacity`.
class PlaybackDecisionRing {
public:
    explicit PlaybackDecisionRing(std::size_t capacity) : capacity_(capacity) {}

    std::size_t capacity() const { return capacity_; }
    bool isEmpty() const { return items_.empty(); }
    // Newest first.
    std::vector<PlaybackDecision> decisions() const { return {items_.begin(), items_.end()}; }

    // Puts a decision in front; the oldest falls out past the capacity.
    void insert(PlaybackDecision decision) {
        items_.push_front(std::move(decision));
        while (items_.size() > capacity_) items_.pop_back();
    }
    // Adds decisions older than every held one (given newest first) behind them, up to the capacity.
    void appendOlder(const std::vector<PlaybackDecision>& older) {
        for (const auto& decision : older) {
            if (items_.size() >= capacity_) break;
            items_.push_back(decision);
        }
    }

private:
    std::size_t capacity_;
    std::deque<PlaybackDecision> items_;
};

} // namespace quillon::core
