#include "core/common/DecodeFields.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace quillon::core::detail {

namespace {

[[noreturn]] void fail(const char* key, const char* what) {
    throw DecodingError::dataCorrupted(std::string("\"") + key + "\" " + what);
}

} // namespace

const nlohmann::json& requireMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        throw DecodingError::dataCorrupted(std::string("expected an object holding \"") + key + "\"");
    const auto it = object.find(key);
    if (it == object.end()) fail(key, "is missing");
    return *it;
}

const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        throw DecodingError::dataCorrupted(std::string("expected an object holding \"") + key + "\"");
    return JsonFields::member(object, key);
}

std::int64_t readInt64(const nlohmann::json& value, const char* key) {
    if (const auto n = JsonFields::asInt64(value)) return *n;
    fail(key, value.is_number_unsigned() ? "is out of range" : "is not an integer");
}

double readDouble(const nlohmann::json& value, const char* key) {
    if (const auto d = JsonFields::asDouble(value)) return *d;
    fail(key, value.is_number() ? "is not a finite number" : "is not a number");
}

float readFloat(const nlohmann::json& value, const char* key) {
    const double d = readDouble(value, key);
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) fail(key, "is out of range");
    return static_cast<float>(d);
}

std::string readString(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) fail(key, "is not a string");
    return value.get<std::string>();
}

double unixSeconds(SystemTime time) {
    // Whole seconds and the fraction apart, so the result is rounded once.
    const auto since = time.time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    const auto fraction = std::chrono::duration<double>(since - whole).count();
    return static_cast<double>(whole.count()) + fraction;
}

SystemTime timeFromUnixSeconds(double seconds, const char* key) {
    // About 285 years either side of 1970: inside the nanosecond clock's range.
    constexpr double kLimit = 9.0e9;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit) fail(key, "is not a representable date");
    const double whole = std::floor(seconds);
    const auto wholePart = std::chrono::seconds(static_cast<std::int64_t>(whole));
    const auto fraction =
        std::chrono::round<SystemTime::duration>(std::chrono::duration<double>(seconds - whole));
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(wholePart) + fraction);
}

SystemTime readDate(const nlohmann::json& value, const char* key) {
    return timeFromUnixSeconds(readDouble(value, key), key);
}

} // namespace quillon::core::detail
