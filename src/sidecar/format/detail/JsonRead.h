#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/LogSource.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Typed readers of JSON object members for the sidecar records, on core::JsonFields. "Strict" readers throw
// DecodingError naming the key when a present, non-null member has the wrong type; a missing or null member
// is absent.
namespace quillon::sidecar::detail {

// A complete JSON text nested at most maxDepth deep. A raw NUL byte, which JSON never holds, makes the
// text not JSON (the underlying parser would take it for the end of the input).
std::optional<nlohmann::json> parseJSON(std::string_view text, std::size_t maxDepth,
                                        std::string* error = nullptr);

// One member of a JSON object text: its key (unescaped) and where its value's text lies in the text.
struct MemberText {
    std::string key;
    std::size_t begin = 0;
    std::size_t end = 0;
};
// The members of the top-level object of a text that parses as a JSON object, in text order, each
// value spanning exactly the characters it was written with. Empty when the text is no object.
std::vector<MemberText> objectMemberTexts(std::string_view text);

// Throws DecodingError::dataCorrupted("<what>: not an object") unless the value is a JSON object.
void requireObject(const nlohmann::json& value, std::string_view what);

std::string requiredString(const nlohmann::json& object, std::string_view key);
std::int64_t requiredInt64(const nlohmann::json& object, std::string_view key);
double requiredDouble(const nlohmann::json& object, std::string_view key);
bool requiredBool(const nlohmann::json& object, std::string_view key);
std::vector<std::string> requiredStringList(const nlohmann::json& object, std::string_view key);

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInt64(const nlohmann::json& object, std::string_view key);
std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);
std::optional<std::vector<std::string>> optionalStringList(const nlohmann::json& object,
                                                           std::string_view key);

// The record timestamp: a number of Unix seconds, else an ISO 8601 date text, else 0. Never throws.
core::UnixTime timestamp(const nlohmann::json& object, std::string_view key);
// A number of Unix seconds, rounded down to whole seconds; anything else 0. Never throws.
core::UnixTime wholeSecondNumber(const nlohmann::json& object, std::string_view key);

// "source": absent or null gives `user`, "user" or "ai" gives that case; any other text or type throws.
LogSource readSource(const nlohmann::json& object);

// Whole seconds, rounded down (non-finite times give 0).
core::UnixTime floorToSecond(core::UnixTime time);

} // namespace quillon::sidecar::detail
