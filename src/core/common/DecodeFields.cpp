#include "core/common/detail/DecodeFields.h"

#include "core/common/DecodingError.h"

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
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::int64_t readInt64(const nlohmann::json& value, const char* key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(key, "is out of range");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    fail(key, "is not an integer");
}

double readDouble(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) fail(key, "is not a number");
    const double d = value.get<double>();
    if (!std::isfinite(d)) fail(key, "is not a finite number");
    return d;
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
