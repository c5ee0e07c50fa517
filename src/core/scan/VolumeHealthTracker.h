#pragma once

#include "core/media/PlaybackDecision.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

class VolumeLocator;

// Turns playback decisions into a per-volume verdict: `failureThreshold` failures within `window`
// seconds mark a volume degraded; only a success or a reset clears it. A plain value.
class VolumeHealthTracker {
public:
    using Clock = std::chrono::system_clock;
    enum class Signal { failure, success, neutral };

    // A threshold below 1 is raised to 1.
    VolumeHealthTracker(int failureThreshold, double window);

    static Signal signal(PlaybackDecision::Outcome outcome);
    void record(PlaybackDecision::Outcome outcome, const std::string& volume, Clock::time_point at);
    void reset(const std::string& volume);

    // The volume key of a file path: the mount point of the removable, network or offline volume that
    // holds it, "/" for the boot volume and other internal mounts. Read from the volume table's cached
    // snapshot; links are not resolved and the file is never touched.
    static std::string volumeRootPath(std::string_view path);
    static std::string volumeRootPath(std::string_view path, VolumeLocator& volumes);

    int failureThreshold() const { return failureThreshold_; }
    double window() const { return window_; }
    const std::set<std::string>& degradedVolumes() const { return degradedVolumes_; }
    const std::map<std::string, std::vector<Clock::time_point>>& failureTimes() const { return failureTimes_; }
    bool operator==(const VolumeHealthTracker&) const = default;

private:
    int failureThreshold_;
    double window_;
    std::set<std::string> degradedVolumes_;
    std::map<std::string, std::vector<Clock::time_point>> failureTimes_; // oldest first
};

} // namespace quillon::core
