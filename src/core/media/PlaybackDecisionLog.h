#pragma once

#include "core/media/PlaybackDecision.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::core {

// Reads the playback-decision journal back.
struct PlaybackDecisionLog {
    // The newest decisions among journal lines (oldest first), newest first, at most `limit`; lines that do
    // not parse are skipped.
    static std::vector<PlaybackDecision> parse(const std::vector<std::string>& lines, int limit);
    // The same for a journal file; a missing or unreadable file gives none.
    static std::vector<PlaybackDecision> load(const std::filesystem::path& url, int limit);
};

} // namespace quillon::core
