#include "core/scan/VolumeHealthTracker.h"

#include "core/platform/PathKey.h"
#include "core/platform/VolumeLocator.h"

#include <algorithm>

namespace quillon::core {

VolumeHealthTracker::VolumeHealthTracker(int failureThreshold, double window)
    : failureThreshold_(std::max(failureThreshold, 1)), window_(window) {}

VolumeHealthTracker::Signal VolumeHealthTracker::signal(PlaybackDecision::Outcome outcome) {
    using Outcome = PlaybackDecision::Outcome;
    switch (outcome) {
        case Outcome::native:
        case Outcome::ffmpegTranscode:
        case Outcome::partialAudio:
            return Signal::success;
        case Outcome::unreadableStub:
        case Outcome::failed:
            return Signal::failure;
        case Outcome::farmProxy:
        case Outcome::abandoned:
        case Outcome::runtimeDemotion:
            return Signal::neutral;
    }
    return Signal::neutral;
}

void VolumeHealthTracker::record(PlaybackDecision::Outcome outcome, const std::string& volume,
                                 Clock::time_point at) {
    switch (signal(outcome)) {
        case Signal::neutral:
            return;
        case Signal::success:
            reset(volume);
            return;
        case Signal::failure:
            break;
    }
    auto& times = failureTimes_[volume];
    std::erase_if(times, [&](Clock::time_point t) {
        return std::chrono::duration<double>(at - t).count() > window_;
    });
    times.push_back(at);
    if (times.size() >= static_cast<std::size_t>(failureThreshold_)) degradedVolumes_.insert(volume);
}

void VolumeHealthTracker::reset(const std::string& volume) {
    failureTimes_.erase(volume);
    degradedVolumes_.erase(volume);
}

std::string VolumeHealthTracker::volumeRootPath(std::string_view path) {
    return volumeRootPath(path, VolumeLocator::shared());
}

std::string VolumeHealthTracker::volumeRootPath(std::string_view path, VolumeLocator& volumes) {
    const auto volume = volumes.volumeFor(std::filesystem::path(std::string(path)));
    if (!volume || volume->isBoot) return "/";
    std::string root = PathKey::normalize(volume->mountPoint.native());
    if (root.empty() || root == "/") return "/";
    if (!volume->mounted || volume->isRemovable || volume->isNetwork) return root;
    return "/";
}

} // namespace quillon::core
