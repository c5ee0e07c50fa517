#pragma once

#include "core/media/PlaybackDecision.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The plain-text report of playback decisions that the playback diagnostics view copies.
struct PlaybackDecisionReport {
    // "NATIVE", "TRANSCODE", "FARM PROXY", "STUB", "FAILED", "ABANDONED", "DEMOTED", "PARTIAL".
    static std::string_view label(PlaybackDecision::Outcome outcome);
    // Decisions in the order given (newest first by callers), five lines each.
    static std::string text(const std::vector<PlaybackDecision>& decisions, std::string_view appVersion,
                            bool proFormatsInstalled, std::chrono::system_clock::time_point at);
};

} // namespace quillon::core
