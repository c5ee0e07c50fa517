#pragma once

#include "app/shell/PerfStage.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::app {

// The process-wide epoch of one timing probe: when it began, what it times (a load generation, a project,
// a clip) and the stages recorded for it. Marks for another key are ignored. Thread-safe.
template <class Key> class PerfEpoch {
public:
    struct Report {
        double totalMs = 0;
        std::vector<PerfStage> stages;
    };

    explicit PerfEpoch(Key none) : none_(none), key_(std::move(none)) {}

    // Starts a new epoch for `key`, dropping the stages of the one before.
    void begin(Key key) {
        std::lock_guard lock(mutex_);
        start_ = std::chrono::steady_clock::now();
        key_ = std::move(key);
        stages_.clear();
    }
    // Milliseconds since the epoch began, when it times `key`.
    std::optional<double> elapsed(const Key& key) const {
        std::lock_guard lock(mutex_);
        if (!start_ || key_ != key) return std::nullopt;
        return perfMillisecondsSince(*start_);
    }
    // Keeps a stage when the epoch's key is `key`.
    void record(const Key& key, PerfStage stage) {
        std::lock_guard lock(mutex_);
        if (key_ == key) stages_.push_back(std::move(stage));
    }
    // The total and the stages, when the epoch times `key`; the stages are emptied, and with `end` the epoch ends.
    std::optional<Report> take(const Key& key, bool end) {
        std::lock_guard lock(mutex_);
        if (!start_ || key_ != key) return std::nullopt;
        Report report{perfMillisecondsSince(*start_), std::exchange(stages_, {})};
        if (end) {
            start_.reset();
            key_ = none_;
        }
        return report;
    }

private:
    const Key none_;
    mutable std::mutex mutex_;
    std::optional<PerfInstant> start_;
    Key key_;
    std::vector<PerfStage> stages_;
};

} // namespace quillon::app
