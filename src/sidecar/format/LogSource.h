#pragma once

#include <optional>
#include <string_view>

namespace quillon::sidecar {

// Who wrote a value: a person or an AI. "user" wherever a source is absent.
enum class LogSource { user, ai };

std::string_view toString(LogSource source);
// Exact, case-sensitive match of "user" or "ai".
std::optional<LogSource> logSourceFromString(std::string_view text);

} // namespace quillon::sidecar
