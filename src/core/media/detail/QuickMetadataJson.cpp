#include "core/media/detail/QuickMetadataJson.h"

#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::core::detail {

namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr double kReferenceEpoch = 978307200.0;
// About 285 years either side of 1970: inside the nanosecond clock's range.
constexpr double kDateLimit = 9.0e9;

} // namespace

QuickMetadataReader::QuickMetadataReader(const nlohmann::json& object)
    : object_(object), ok_(object.is_object()) {}

std::int64_t QuickMetadataReader::requiredInt(const char* key) {
    if (const auto value = optionalInt(key)) return *value;
    ok_ = false;
    return 0;
}

std::optional<std::int64_t> QuickMetadataReader::optionalInt(const char* key) {
    const nlohmann::json* value = ok_ ? JsonFields::member(object_, key) : nullptr;
    if (!value) return std::nullopt;
    const auto read = JsonFields::asInt64(*value);
    if (!read) ok_ = false;
    return read;
}

std::optional<double> QuickMetadataReader::optionalDouble(const char* key) {
    const nlohmann::json* value = ok_ ? JsonFields::member(object_, key) : nullptr;
    if (!value) return std::nullopt;
    const auto read = JsonFields::asDouble(*value);
    if (!read) ok_ = false;
    return read;
}

std::optional<std::string> QuickMetadataReader::optionalText(const char* key) {
    const nlohmann::json* value = ok_ ? JsonFields::member(object_, key) : nullptr;
    if (!value) return std::nullopt;
    if (!value->is_string()) {
        ok_ = false;
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<SystemTime> QuickMetadataReader::optionalDate(const char* key) {
    const auto seconds = optionalDouble(key);
    if (!seconds) return std::nullopt;
    const double unix = *seconds + kReferenceEpoch;
    if (std::fabs(unix) > kDateLimit) {
        ok_ = false;
        return std::nullopt;
    }
    return SystemTime(std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double>(unix)));
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<std::int64_t>& value) {
    if (value) object[key] = *value;
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<double>& value) {
    if (value) object[key] = *value;
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

void putOptional(nlohmann::json& object, const char* key, const std::optional<SystemTime>& value) {
    if (value)
        object[key] = std::chrono::duration<double>(value->time_since_epoch()).count() - kReferenceEpoch;
}

} // namespace quillon::core::detail
