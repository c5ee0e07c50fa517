#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Members of the quick metadata records in their stored JSON form: keys are the field names, optional
// fields are left out when absent, dates are seconds since 2001-01-01 UTC with their fraction.
namespace quillon::core::detail {

using SystemTime = std::chrono::system_clock::time_point;

// Reads members of one object; `ok` turns false at the first member of the wrong type or a missing
// required one. A missing or null optional member reads as none.
class QuickMetadataReader {
public:
    explicit QuickMetadataReader(const nlohmann::json& object);
    bool ok() const { return ok_; }

    std::int64_t requiredInt(const char* key);
    std::optional<std::int64_t> optionalInt(const char* key);
    std::optional<double> optionalDouble(const char* key);
    std::optional<std::string> optionalText(const char* key);
    std::optional<SystemTime> optionalDate(const char* key);

private:
    const nlohmann::json& object_;
    bool ok_;
};

// Writes each present optional value under its key.
void putOptional(nlohmann::json& object, const char* key, const std::optional<std::int64_t>& value);
void putOptional(nlohmann::json& object, const char* key, const std::optional<double>& value);
void putOptional(nlohmann::json& object, const char* key, const std::optional<std::string>& value);
void putOptional(nlohmann::json& object, const char* key, const std::optional<SystemTime>& value);

} // namespace quillon::core::detail
