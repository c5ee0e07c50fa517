#include "core/palette/detail/DocumentReader.h"

#include "core/palette/ProfileDocumentError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace quillon::core::detail {

using Json = nlohmann::json;

std::string childPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

[[noreturn]] void fail(const std::string& path, std::string fault) {
    throw ProfileDocumentError::invalid(path, std::move(fault));
}

void requireObject(const Json& v, const std::string& path) {
    if (!v.is_object()) fail(path, std::string("expected an object, found ") + v.type_name());
}

// The member under `key`, or nullptr when it is missing or null (null reads as missing).
const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string asString(const Json& v, const std::string& path) {
    if (!v.is_string()) fail(path, std::string("expected a string, found ") + v.type_name());
    return v.get<std::string>();
}

bool asBool(const Json& v, const std::string& path) {
    if (!v.is_boolean()) fail(path, std::string("expected a boolean, found ") + v.type_name());
    return v.get<bool>();
}

std::int64_t asInteger(const Json& v, const std::string& path) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(path, "integer out of range");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        // A number written with a fraction part is an integer only when it is exactly one.
        const double d = v.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        fail(path, "expected an integer, found a number with a fraction or out of range");
    }
    fail(path, std::string("expected an integer, found ") + v.type_name());
}

std::string requiredString(const Json& object, std::string_view key, const std::string& path) {
    const Json* v = member(object, key);
    if (!v) fail(childPath(path, key), "required key is missing");
    return asString(*v, childPath(path, key));
}

std::optional<std::string> optionalString(const Json& object, std::string_view key, const std::string& path) {
    const Json* v = member(object, key);
    if (!v) return std::nullopt;
    return asString(*v, childPath(path, key));
}

bool optionalBool(const Json& object, std::string_view key, const std::string& path, bool fallback) {
    const Json* v = member(object, key);
    return v ? asBool(*v, childPath(path, key)) : fallback;
}

std::vector<std::string> stringArray(const Json& v, const std::string& path) {
    if (!v.is_array()) fail(path, std::string("expected an array, found ") + v.type_name());
    std::vector<std::string> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out.push_back(asString(v[i], indexPath(path, i)));
    return out;
}

std::vector<std::string> optionalStringArray(const Json& object, std::string_view key,
                                             const std::string& path) {
    const Json* v = member(object, key);
    return v ? stringArray(*v, childPath(path, key)) : std::vector<std::string>{};
}

} // namespace quillon::core::detail
