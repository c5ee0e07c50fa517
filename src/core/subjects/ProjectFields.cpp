#include "core/subjects/detail/ProjectFields.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/detail/DecodeFields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::core::detail {

namespace {

[[noreturn]] void wrongType(const char* key, const char* what) {
    throw DecodingError::dataCorrupted(std::string("\"") + key + "\" is not " + what);
}

bool integralValue(const nlohmann::json& v, std::int64_t& out) {
    try {
        out = readInt64(v, "");
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

} // namespace

const nlohmann::json* field(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

UnixTime readUnixDate(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v || !v->is_number()) return {};
    const double seconds = v->get<double>();
    if (!std::isfinite(seconds)) return {};
    return unixTime(seconds);
}

std::string requiredText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) throw DecodingError::dataCorrupted(std::string("\"") + key + "\" is missing");
    if (!v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> strictText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> lenientText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> strictBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "a Boolean");
    return v->get<bool>();
}

std::optional<bool> lenientBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> strictInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) return std::nullopt;
    std::int64_t out = 0;
    if (!integralValue(*v, out)) wrongType(key, "an integer");
    return out;
}

std::optional<std::int64_t> lenientInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    std::int64_t out = 0;
    if (!v || !integralValue(*v, out)) return std::nullopt;
    return out;
}

std::optional<double> strictNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) return std::nullopt;
    if (!v->is_number() || !std::isfinite(v->get<double>())) wrongType(key, "a number");
    return v->get<double>();
}

std::optional<double> lenientNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v || !v->is_number() || !std::isfinite(v->get<double>())) return std::nullopt;
    return v->get<double>();
}

std::optional<std::vector<std::string>> strictTextList(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = field(object, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "a list of texts");
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        if (!e.is_string()) wrongType(key, "a list of texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::vector<std::string>> lenientTextList(const nlohmann::json& object, const char* key) {
    try {
        return strictTextList(object, key);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

bool allNumbersFinite(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        for (const auto& e : value)
            if (!allNumbersFinite(e)) return false;
        return true;
    default:
        return true;
    }
}

std::string projectRecordText(const nlohmann::json& value) {
    if (!allNumbersFinite(value)) return {};
    return json::encodePretty(value);
}

} // namespace quillon::core::detail
