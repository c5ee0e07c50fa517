#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace quillon::core {

// The application's settings as the diagnostics report lists them: only its own keys, nothing secret,
// structured values summarised.
struct DiagnosticsKnobSnapshot {
    static constexpr std::array<std::string_view, 2> knobPrefixes{"Quillon.", "logRename."};

    // The key, lower-cased, holds a fragment such as "token" or "password".
    static bool isSecretLike(std::string_view key);
    // One value as text: "true"/"false", a number, the text itself (a URL's user name and password
    // replaced by "***"), "[3 items]", "{1 entry}", "(12-byte blob)", "(null)".
    static std::string render(const nlohmann::json& value);
    // The kept keys of a settings object with their rendered values.
    static std::map<std::string, std::string> snapshot(const nlohmann::json& defaults);
    // "key = value" lines sorted by key in code-point order, joined by "\n", no trailing newline.
    static std::string reportText(const nlohmann::json& defaults);
};

} // namespace quillon::core
