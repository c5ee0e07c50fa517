#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace quillon::core {

const nlohmann::json* JsonFields::member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::int64_t> JsonFields::asInt64(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // [-2^63, 2^63): every double in it converts exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> JsonFields::asDouble(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::vector<std::string>> JsonFields::asStringList(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, std::vector<std::string>>>
JsonFields::asStringListMap(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::vector<std::string>> out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        auto list = asStringList(*it);
        if (!list) return std::nullopt;
        out.emplace(it.key(), std::move(*list));
    }
    return out;
}

} // namespace quillon::core
