#include "sidecar/format/detail/JsonRead.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::sidecar::detail {

namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view expected) {
    throw core::DecodingError::dataCorrupted(std::string(key) + ": expected " + std::string(expected));
}

const nlohmann::json& present(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) throw core::DecodingError::dataCorrupted(std::string(key) + ": missing");
    return *v;
}

} // namespace

std::optional<nlohmann::json> parseJSON(std::string_view text, std::size_t maxDepth, std::string* error) {
    if (text.find('\0') != std::string_view::npos) {
        if (error) *error = "a NUL byte";
        return std::nullopt;
    }
    return core::json::parse(text, maxDepth, error);
}

std::vector<MemberText> objectMemberTexts(std::string_view text) {
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; // the parser skips a byte-order mark
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    // From an opening quote to just past its closing quote.
    const auto skipString = [&] {
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"') {
                ++i;
                return true;
            }
        }
        return false;
    };
    std::vector<MemberText> members;
    skipSpace();
    if (!at('{')) return {};
    ++i;
    skipSpace();
    if (at('}')) return members;
    while (true) {
        skipSpace();
        if (!at('"')) return {};
        const std::size_t keyBegin = i;
        if (!skipString()) return {};
        auto key = parseJSON(text.substr(keyBegin, i - keyBegin), 1);
        if (!key || !key->is_string()) return {};
        skipSpace();
        if (!at(':')) return {};
        ++i;
        skipSpace();
        const std::size_t begin = i;
        std::size_t depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString()) return {};
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0)
                break;
            ++i;
        }
        std::size_t end = i;
        while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                               text[end - 1] == '\r'))
            --end;
        if (end == begin || i >= text.size()) return {};
        members.push_back({key->get<std::string>(), begin, end});
        if (at('}')) return members;
        if (!at(',')) return {};
        ++i;
    }
}

void requireObject(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object()) throw core::DecodingError::dataCorrupted(std::string(what) + ": not an object");
}

std::string requiredString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& v = present(object, key);
    if (!v.is_string()) wrongType(key, "a string");
    return v.get<std::string>();
}

std::int64_t requiredInt64(const nlohmann::json& object, std::string_view key) {
    const auto v = core::JsonFields::asInt64(present(object, key));
    if (!v) wrongType(key, "an integer");
    return *v;
}

double requiredDouble(const nlohmann::json& object, std::string_view key) {
    const auto v = core::JsonFields::asDouble(present(object, key));
    if (!v) wrongType(key, "a number");
    return *v;
}

bool requiredBool(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& v = present(object, key);
    if (!v.is_boolean()) wrongType(key, "a boolean");
    return v.get<bool>();
}

std::vector<std::string> requiredStringList(const nlohmann::json& object, std::string_view key) {
    auto v = core::JsonFields::asStringList(present(object, key));
    if (!v) wrongType(key, "an array of strings");
    return std::move(*v);
}

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a string");
    return v->get<std::string>();
}

std::optional<std::int64_t> optionalInt64(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return std::nullopt;
    const auto n = core::JsonFields::asInt64(*v);
    if (!n) wrongType(key, "an integer");
    return n;
}

std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return std::nullopt;
    const auto n = core::JsonFields::asDouble(*v);
    if (!n) wrongType(key, "a number");
    return n;
}

std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "a boolean");
    return v->get<bool>();
}

std::optional<std::vector<std::string>> optionalStringList(const nlohmann::json& object,
                                                           std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return std::nullopt;
    auto list = core::JsonFields::asStringList(*v);
    if (!list) wrongType(key, "an array of strings");
    return list;
}

core::UnixTime timestamp(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return core::unixTime(0);
    if (const auto seconds = core::JsonFields::asDouble(*v)) return core::unixTime(*seconds);
    if (v->is_string()) {
        if (const auto seconds = core::parseIsoDate(v->get_ref<const std::string&>()))
            return core::unixTime(*seconds);
    }
    return core::unixTime(0);
}

core::UnixTime wholeSecondNumber(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(object, key);
    if (!v) return core::unixTime(0);
    const auto seconds = core::JsonFields::asDouble(*v);
    return floorToSecond(core::unixTime(seconds.value_or(0.0)));
}

LogSource readSource(const nlohmann::json& object) {
    const auto text = optionalString(object, "source");
    if (!text) return LogSource::user;
    const auto source = logSourceFromString(*text);
    if (!source) throw core::DecodingError::dataCorrupted("source: neither \"user\" nor \"ai\"");
    return *source;
}

core::UnixTime floorToSecond(core::UnixTime time) {
    const double seconds = core::unixSeconds(time);
    return core::unixTime(std::isfinite(seconds) ? std::floor(seconds) : 0.0);
}

} // namespace quillon::sidecar::detail
