#include "core/media/PlaybackDecision.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace quillon::core {
namespace {

using Outcome = PlaybackDecision::Outcome;

constexpr std::array<std::pair<Outcome, std::string_view>, 8> kOutcomes{{
    {Outcome::native, "native"},
    {Outcome::ffmpegTranscode, "ffmpegTranscode"},
    {Outcome::farmProxy, "farmProxy"},
    {Outcome::unreadableStub, "unreadableStub"},
    {Outcome::failed, "failed"},
    {Outcome::abandoned, "abandoned"},
    {Outcome::runtimeDemotion, "runtimeDemotion"},
    {Outcome::partialAudio, "partialAudio"},
}};

} // namespace

std::string_view toString(Outcome outcome) {
    for (const auto& [value, raw] : kOutcomes)
        if (value == outcome) return raw;
    return "native";
}

std::optional<Outcome> playbackOutcomeFromString(std::string_view raw) {
    for (const auto& [value, text] : kOutcomes)
        if (text == raw) return value;
    return std::nullopt;
}

PlaybackDecision::PlaybackDecision(std::string path, std::string formatSummary, Outcome outcome, std::string why,
                                   double deadlineSeconds, double elapsedSeconds,
                                   std::chrono::system_clock::time_point timestamp)
    : path(std::move(path)), formatSummary(std::move(formatSummary)), outcome(outcome), why(std::move(why)),
      deadlineSeconds(deadlineSeconds), elapsedSeconds(elapsedSeconds), timestamp(timestamp) {}

std::string PlaybackDecision::jsonlLine() const {
    const bool encodable = std::isfinite(deadlineSeconds) && std::isfinite(elapsedSeconds) &&
                           text::isValidUtf8(path) && text::isValidUtf8(formatSummary) && text::isValidUtf8(why);
    if (!encodable) return json::encode(nlohmann::json{{"outcome", "(encoding failed)"}});
    return json::encode(nlohmann::json{{"deadlineS", deadlineSeconds},
                                       {"elapsedS", elapsedSeconds},
                                       {"format", formatSummary},
                                       {"outcome", std::string(toString(outcome))},
                                       {"path", path},
                                       {"t", formatIsoDate(timestamp)},
                                       {"why", why}});
}

std::optional<PlaybackDecision> PlaybackDecision::parseJSONLLine(std::string_view line) {
    const auto j = json::parse(line);
    if (!j || !j->is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = j->find(key);
        if (it == j->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto number = [&](const char* key) -> std::optional<double> {
        const auto it = j->find(key);
        if (it == j->end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    };
    const auto deadline = number("deadlineS");
    const auto elapsed = number("elapsedS");
    const auto format = text("format");
    const auto outcomeText = text("outcome");
    const auto path = text("path");
    const auto t = text("t");
    const auto why = text("why");
    if (!deadline || !elapsed || !format || !outcomeText || !path || !t || !why) return std::nullopt;
    const auto outcome = playbackOutcomeFromString(*outcomeText);
    const auto at = parseIsoDateTime(*t, true);
    if (!outcome || !at) return std::nullopt;
    return PlaybackDecision(*path, *format, *outcome, *why, *deadline, *elapsed, *at);
}

} // namespace quillon::core
