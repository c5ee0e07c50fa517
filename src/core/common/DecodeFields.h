#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <string>

// Strict readers of JSON object members for from_json functions. Each throws DecodingError naming the key
// when the member is missing or of the wrong type.
namespace quillon::core::detail {

// The member, which must exist (null counts as present here; the typed readers refuse it).
const nlohmann::json& requireMember(const nlohmann::json& object, const char* key);
// The member, or nullptr when it is missing or null.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key);

// A JSON number with an integral value inside the signed 64-bit range.
std::int64_t readInt64(const nlohmann::json& value, const char* key);
// Any finite JSON number.
double readDouble(const nlohmann::json& value, const char* key);
// Any finite JSON number that fits a single-precision float.
float readFloat(const nlohmann::json& value, const char* key);
std::string readString(const nlohmann::json& value, const char* key);

// Dates are written as JSON numbers of Unix seconds that keep their fraction.
using SystemTime = std::chrono::system_clock::time_point;
double unixSeconds(SystemTime time);
// Unix seconds to a time; refuses values outside the clock's range.
SystemTime timeFromUnixSeconds(double seconds, const char* key);
SystemTime readDate(const nlohmann::json& value, const char* key);

} // namespace quillon::core::detail
