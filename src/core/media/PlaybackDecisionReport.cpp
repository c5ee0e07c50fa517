#include "core/media/PlaybackDecisionReport.h"

#include "core/time/IsoDate.h"

#include <fmt/format.h>

namespace quillon::core {

std::string_view PlaybackDecisionReport::label(PlaybackDecision::Outcome outcome) {
    using Outcome = PlaybackDecision::Outcome;
    switch (outcome) {
    case Outcome::native: return "NATIVE";
    case Outcome::ffmpegTranscode: return "TRANSCODE";
    case Outcome::farmProxy: return "FARM PROXY";
    case Outcome::unreadableStub: return "STUB";
    case Outcome::failed: return "FAILED";
    case Outcome::abandoned: return "ABANDONED";
    case Outcome::runtimeDemotion: return "DEMOTED";
    case Outcome::partialAudio: return "PARTIAL";
    }
    return "NATIVE";
}

std::string PlaybackDecisionReport::text(const std::vector<PlaybackDecision>& decisions,
                                         std::string_view appVersion, bool proFormatsInstalled,
                                         std::chrono::system_clock::time_point at) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("Quillon playback diagnostics \u2014 {}", appVersion));
    lines.push_back("Copied " + formatIsoDate(at));
    lines.push_back(std::string("Apple Pro Video Formats: ") + (proFormatsInstalled ? "installed" : "NOT installed"));
    lines.push_back(fmt::format("{} decision{}, newest first", decisions.size(), decisions.size() == 1 ? "" : "s"));
    lines.emplace_back();
    if (decisions.empty()) lines.emplace_back("(no playback decisions recorded)");
    for (const auto& decision : decisions) {
        std::string head = fmt::format("{}  {}  {:.1f}s", formatIsoDate(decision.timestamp), label(decision.outcome),
                                       decision.elapsedSeconds);
        if (decision.deadlineSeconds > 0) head += fmt::format(" \u00b7 native probe deadline {:.0f}s", decision.deadlineSeconds);
        lines.push_back(std::move(head));
        lines.push_back("  file:   " + decision.path);
        lines.push_back("  format: " + decision.formatSummary);
        lines.push_back("  why:    " + decision.why);
        lines.emplace_back();
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace quillon::core
