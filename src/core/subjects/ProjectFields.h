#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Readers and writers shared by the project file, its nested records and the people records, on
// JsonFields. A JSON null counts as a missing key everywhere. "Strict" readers throw DecodingError for a
// value of the wrong type; "lenient" readers give nothing for it.
struct ProjectFields {
    // The date rule: a JSON number is Unix seconds (fraction kept); anything else, a missing key and a
    // number that is not finite read as the epoch. Never fails.
    static UnixTime readUnixDate(const nlohmann::json& object, const char* key);

    static std::string requiredText(const nlohmann::json& object, const char* key);
    static std::optional<std::string> strictText(const nlohmann::json& object, const char* key);
    static std::optional<std::string> lenientText(const nlohmann::json& object, const char* key);
    static std::optional<bool> strictBool(const nlohmann::json& object, const char* key);
    static std::optional<bool> lenientBool(const nlohmann::json& object, const char* key);
    // Integers: JSON integers inside the signed 64-bit range, and floats with an integral value inside it.
    static std::optional<std::int64_t> strictInteger(const nlohmann::json& object, const char* key);
    static std::optional<std::int64_t> lenientInteger(const nlohmann::json& object, const char* key);
    // Any finite JSON number.
    static std::optional<double> strictNumber(const nlohmann::json& object, const char* key);
    static std::optional<double> lenientNumber(const nlohmann::json& object, const char* key);
    // A list whose elements are all texts.
    static std::optional<std::vector<std::string>> strictTextList(const nlohmann::json& object,
                                                                  const char* key);
    static std::optional<std::vector<std::string>> lenientTextList(const nlohmann::json& object,
                                                                   const char* key);

    // True when every number in the value is finite.
    static bool allNumbersFinite(const nlohmann::json& value);
    // The record's text by the project file's encoder (pretty-printed, keys sorted), or the empty text when
    // it holds a number that cannot be written. Used by the tie-breaks of merges.
    static std::string projectRecordText(const nlohmann::json& value);
};

} // namespace quillon::core
