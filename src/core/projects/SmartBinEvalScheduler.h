#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The queue of smart-bin evaluations: at most maxConcurrent at once, the most recent request first, no
// bin queued twice or while it runs.
struct SmartBinEvalScheduler {
    std::int64_t maxConcurrent = 1;
    std::vector<std::string> pending; // the next to start first
    std::set<std::string> running;

    // A limit below 1 counts as 1.
    explicit SmartBinEvalScheduler(std::int64_t maxConcurrent);

    std::size_t workCount() const { return pending.size() + running.size(); }
    // Moves the bin to the front of pending; false when it runs or already leads.
    bool request(std::string_view binID);
    // The bin to start now, or nothing when the limit is reached or nothing waits.
    std::optional<std::string> next();
    void finished(std::string_view binID);
    // Drops the bin from pending and running.
    void cancel(std::string_view binID);

    bool operator==(const SmartBinEvalScheduler&) const = default;
};

} // namespace quillon::core
