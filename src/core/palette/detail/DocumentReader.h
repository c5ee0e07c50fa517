#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Strict readers of JSON documents (profiles, preset bundles). Every failure throws ProfileDocumentError
// with the key path of the fault. A member that is null reads as missing.
namespace quillon::core::detail {

std::string childPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);
[[noreturn]] void fail(const std::string& path, std::string fault);

void requireObject(const nlohmann::json& v, const std::string& path);
// The member under `key`, or nullptr when it is missing or null.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

std::string asString(const nlohmann::json& v, const std::string& path);
bool asBool(const nlohmann::json& v, const std::string& path);
// An integer, or a number written with a zero fraction; out of range fails.
std::int64_t asInteger(const nlohmann::json& v, const std::string& path);

std::string requiredString(const nlohmann::json& object, std::string_view key, const std::string& path);
std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key,
                                          const std::string& path);
bool optionalBool(const nlohmann::json& object, std::string_view key, const std::string& path, bool fallback);
std::vector<std::string> stringArray(const nlohmann::json& v, const std::string& path);
std::vector<std::string> optionalStringArray(const nlohmann::json& object, std::string_view key,
                                             const std::string& path);

} // namespace quillon::core::detail
