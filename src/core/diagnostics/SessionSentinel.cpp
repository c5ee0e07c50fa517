#include "core/diagnostics/SessionSentinel.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quillon::core {
namespace {

// "— version V, pid P, launched D"
std::string details(const SessionSentinel::Info& info) {
    return " \u2014 version " + info.version + ", pid " + std::to_string(info.pid) + ", launched " +
           formatIsoDate(info.launchedAt);
}

} // namespace

std::string SessionSentinel::Info::encoded() const {
    if (!text::isValidUtf8(version)) return {};
    nlohmann::json j = {{"launchedAt", formatIsoDate(launchedAt)}, {"pid", pid}, {"version", version}};
    // The marker keeps the default JSON escaping, in which "/" is escaped.
    std::string out;
    for (const char c : json::encode(j)) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::optional<SessionSentinel::Info> SessionSentinel::Info::decode(std::string_view data) {
    const auto j = json::parse(data);
    if (!j || !j->is_object()) return std::nullopt;
    const auto launched = j->find("launchedAt");
    const auto pid = j->find("pid");
    const auto version = j->find("version");
    if (launched == j->end() || !launched->is_string()) return std::nullopt;
    if (pid == j->end() || !pid->is_number_integer()) return std::nullopt;
    if (version == j->end() || !version->is_string()) return std::nullopt;
    const auto at = parseIsoDateTime(launched->get<std::string>(), true);
    if (!at) return std::nullopt;
    std::int64_t value = 0;
    if (pid->is_number_unsigned()) {
        const auto u = pid->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        value = static_cast<std::int64_t>(u);
    } else {
        value = pid->get<std::int64_t>();
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return Info{version->get<std::string>(), *at, static_cast<std::int32_t>(value)};
}

SessionSentinel::LaunchVerdict SessionSentinel::verdict(const std::optional<std::string>& markerData,
                                                        const std::function<bool(const Info&)>& isPeerAlive) {
    if (!markerData) return Clean{};
    auto info = Info::decode(*markerData);
    if (!info) return Crashed{std::nullopt};
    if (isPeerAlive(*info)) return Concurrent{std::move(*info)};
    return Crashed{std::move(*info)};
}

std::string SessionSentinel::crashDescription(const std::optional<Info>& info) {
    if (!info) return "previous session did not exit cleanly (sentinel unreadable)";
    return "previous session did not exit cleanly" + details(*info);
}

std::string SessionSentinel::concurrentDescription(const Info& info) {
    return "another Quillon is already running" + details(info);
}

} // namespace quillon::core
