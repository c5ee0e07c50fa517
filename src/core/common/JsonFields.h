#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The one set of JSON member lookups and value conversions under every decoder. A JSON null counts as a
// missing member. None of these throws: each decoder words its own DecodingError around them.
struct JsonFields {
    // The member, or nullptr when `object` is not an object or the key is missing or null.
    static const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

    // A JSON integer inside the signed 64-bit range, or a float with an integral value inside it.
    static std::optional<std::int64_t> asInt64(const nlohmann::json& value);
    // Any finite JSON number.
    static std::optional<double> asDouble(const nlohmann::json& value);
    // An array whose every element is a string.
    static std::optional<std::vector<std::string>> asStringList(const nlohmann::json& value);
    // An object whose every value is an array of strings.
    static std::optional<std::map<std::string, std::vector<std::string>>>
    asStringListMap(const nlohmann::json& value);
};

} // namespace quillon::core
