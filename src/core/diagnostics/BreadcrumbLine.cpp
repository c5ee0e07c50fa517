#include "core/diagnostics/BreadcrumbLine.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string BreadcrumbLine::format(std::string_view event, std::chrono::system_clock::time_point at) {
    if (!text::isValidUtf8(event)) return json::encode(nlohmann::json{{"event", "(encoding failed)"}});
    return json::encode(nlohmann::json{{"event", std::string(event)}, {"t", formatIsoDate(at)}});
}

std::optional<BreadcrumbLine::Parsed> BreadcrumbLine::parse(std::string_view line) {
    const auto j = json::parse(line);
    if (!j || !j->is_object()) return std::nullopt;
    const auto event = j->find("event");
    const auto t = j->find("t");
    if (event == j->end() || !event->is_string() || t == j->end() || !t->is_string()) return std::nullopt;
    const auto date = parseIsoDateTime(t->get<std::string>(), true);
    if (!date) return std::nullopt;
    return Parsed{*date, event->get<std::string>()};
}

} // namespace quillon::core
