#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// When a clip's sidecars are rewritten after an edit: a trailing debounce per path. A path becomes due
// `delay` seconds after its last mark; every mark replaces the path's deadline, so a clip edited again
// and again is written once the edits pause. Keeps no clock: every call takes the current time. Not
// thread-safe; its owner uses it from one thread.
class SidecarWriteCoalescer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SidecarWriteCoalescer(double delay) : delay_(delay) {}

    double delay() const { return delay_; }
    bool isEmpty() const { return deadlines_.empty(); }
    std::int64_t pendingCount() const { return static_cast<std::int64_t>(deadlines_.size()); }
    // The earliest deadline of all pending paths.
    std::optional<Clock::time_point> nextDeadline() const;

    // The path's deadline becomes `now` + delay.
    void mark(const std::string& path, Clock::time_point now) { mark(path, delay_, now); }
    // The path's deadline becomes `now` + `after` seconds (retries; 0 makes it due at once).
    void mark(const std::string& path, double after, Clock::time_point now);
    // Removes and returns the paths whose deadline is at or before `now`, sorted by text.
    std::vector<std::string> due(Clock::time_point now);
    // Removes and returns every pending path, whatever its deadline, sorted by text.
    std::vector<std::string> drain();

    bool operator==(const SidecarWriteCoalescer&) const = default;

private:
    double delay_;
    std::map<std::string, Clock::time_point> deadlines_;
};

} // namespace quillon::core
