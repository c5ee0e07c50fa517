#include "core/subjects/ProjectFields.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::core {

namespace {

[[noreturn]] void wrongType(const char* key, const char* what) {
    throw DecodingError::dataCorrupted(std::string("\"") + key + "\" is not " + what);
}

} // namespace

UnixTime ProjectFields::readUnixDate(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v || !v->is_number()) return {};
    const double seconds = v->get<double>();
    if (!std::isfinite(seconds)) return {};
    return unixTime(seconds);
}

std::string ProjectFields::requiredText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) throw DecodingError::dataCorrupted(std::string("\"") + key + "\" is missing");
    if (!v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> ProjectFields::strictText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> ProjectFields::lenientText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> ProjectFields::strictBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "a Boolean");
    return v->get<bool>();
}

std::optional<bool> ProjectFields::lenientBool(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> ProjectFields::strictInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    const auto out = JsonFields::asInt64(*v);
    if (!out) wrongType(key, "an integer");
    return out;
}

std::optional<std::int64_t> ProjectFields::lenientInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    return JsonFields::asInt64(*v);
}

std::optional<double> ProjectFields::strictNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    const auto out = JsonFields::asDouble(*v);
    if (!out) wrongType(key, "a number");
    return out;
}

std::optional<double> ProjectFields::lenientNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    return JsonFields::asDouble(*v);
}

std::optional<std::vector<std::string>> ProjectFields::strictTextList(const nlohmann::json& object,
                                                                      const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    auto out = JsonFields::asStringList(*v);
    if (!out) wrongType(key, "a list of texts");
    return out;
}

std::optional<std::vector<std::string>> ProjectFields::lenientTextList(const nlohmann::json& object,
                                                                       const char* key) {
    const nlohmann::json* v = JsonFields::member(object, key);
    if (!v) return std::nullopt;
    return JsonFields::asStringList(*v);
}

bool ProjectFields::allNumbersFinite(const nlohmann::json& value) {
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

std::string ProjectFields::projectRecordText(const nlohmann::json& value) {
    if (!allNumbersFinite(value)) return {};
    return json::encodePretty(value);
}

} // namespace quillon::core
