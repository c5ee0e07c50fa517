#include "sidecar/format/LogSource.h"

namespace quillon::sidecar {

std::string_view toString(LogSource source) {
    return source == LogSource::ai ? "ai" : "user";
}

std::optional<LogSource> logSourceFromString(std::string_view text) {
    if (text == "user") return LogSource::user;
    if (text == "ai") return LogSource::ai;
    return std::nullopt;
}

} // namespace quillon::sidecar
