#pragma once

#include "core/media/MediaAsset.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quillon::core {

namespace detail {
struct ScanWalk;
}

// The records of a streaming folder walk as they are made. The walk runs on threads of its own;
// records of one folder arrive in listing order. Cancelling (or destroying) the stream stops the walk:
// nothing more is delivered, and no callback of its options is called after cancel() returns.
class ScanStream {
public:
    explicit ScanStream(std::shared_ptr<detail::ScanWalk> walk, std::stop_token callerStop = {});
    ScanStream(ScanStream&&) noexcept;
    ScanStream& operator=(ScanStream&&) noexcept;
    ScanStream(const ScanStream&) = delete;
    ScanStream& operator=(const ScanStream&) = delete;
    ~ScanStream();

    // Waits for the next record; empty once the walk is over and everything was delivered, after
    // cancel(), or when `stop` fires.
    std::optional<MediaAsset> next(std::stop_token stop = {});
    // Waits for at least one record and takes up to `max` (0: all that are ready). Empty as next() is.
    std::vector<MediaAsset> nextBatch(std::size_t max = 0, std::stop_token stop = {});

    // The consumer stops listening.
    void cancel();

    // Whether every worker of the walk has stopped; waits up to `timeout` for it.
    bool waitUntilWalkEnded(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<detail::ScanWalk> walk_;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onCallerStop_;
};

} // namespace quillon::core
