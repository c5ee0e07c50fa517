#include "core/media/PlaybackDecisionLog.h"

#include "core/diagnostics/RollingJournal.h"

namespace quillon::core {

std::vector<PlaybackDecision> PlaybackDecisionLog::parse(const std::vector<std::string>& lines, int limit) {
    std::vector<PlaybackDecision> result;
    if (limit <= 0) return result;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        auto decision = PlaybackDecision::parseJSONLLine(*it);
        if (!decision) continue;
        result.push_back(std::move(*decision));
        if (result.size() >= static_cast<std::size_t>(limit)) break;
    }
    return result;
}

std::vector<PlaybackDecision> PlaybackDecisionLog::load(const std::filesystem::path& url, int limit) {
    return parse(RollingJournal::readLines(url), limit);
}

} // namespace quillon::core
