#include "core/common/Json.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon::core::json {
namespace {

void appendString(std::string& out, std::string_view raw) {
    std::string clean;
    if (!text::isValidUtf8(raw)) {
        clean = text::sanitizeUtf8(raw);
        raw = clean;
    }
    out.push_back('"');
    for (unsigned char c : raw) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0x0F]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

void appendDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53
    if (d == std::trunc(d) && std::fabs(d) <= kExactIntegerLimit) {
        out += number::format(static_cast<std::int64_t>(d));
        return;
    }
    out += number::format(d);
}

void newline(std::string& out, const EncodeOptions& o, int depth) {
    if (!o.pretty) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void encodeValue(std::string& out, const nlohmann::json& v, const EncodeOptions& o, int depth) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
    case T::null:
    case T::discarded: out += "null"; return;
    case T::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case T::number_integer: out += number::format(v.get<std::int64_t>()); return;
    case T::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case T::number_float: appendDouble(out, v.get<double>()); return;
    case T::string: appendString(out, v.get_ref<const std::string&>()); return;
    case T::binary: {
        nlohmann::json bytes = nlohmann::json::array();
        for (auto b : v.get_binary()) bytes.push_back(b);
        encodeValue(out, bytes, o, depth);
        return;
    }
    case T::array: {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out.push_back('[');
        bool first = true;
        for (const auto& item : v) {
            if (!first) out.push_back(',');
            first = false;
            newline(out, o, depth + 1);
            encodeValue(out, item, o, depth + 1);
        }
        newline(out, o, depth);
        out.push_back(']');
        return;
    }
    case T::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        // Keys ordered by their NFC code points; UTF-8 byte order is code point order.
        std::vector<std::pair<std::string, const nlohmann::json*>> members;
        members.reserve(v.size());
        bool allAscii = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            for (unsigned char c : it.key())
                if (c >= 0x80) allAscii = false;
            members.emplace_back(it.key(), &it.value());
        }
        if (!allAscii) {
            std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
                const std::string na = text::nfc(a.first), nb = text::nfc(b.first);
                return na != nb ? na < nb : a.first < b.first;
            });
        }
        out.push_back('{');
        bool first = true;
        for (const auto& [key, value] : members) {
            if (!first) out.push_back(',');
            first = false;
            newline(out, o, depth + 1);
            appendString(out, key);
            out += o.pretty ? " : " : ":";
            encodeValue(out, *value, o, depth + 1);
        }
        newline(out, o, depth);
        out.push_back('}');
        return;
    }
    }
}

// Deepest bracket nesting outside strings; stops counting once past the limit.
bool withinDepth(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}

} // namespace

std::string encode(const nlohmann::json& value, EncodeOptions options) {
    std::string out;
    encodeValue(out, value, options, 0);
    return out;
}

std::optional<nlohmann::json> parse(std::string_view text, std::size_t maxDepth, std::string* error) {
    // The parser stops at a NUL byte as if the input ended there; valid JSON never holds a raw one.
    if (text.find('\0') != std::string_view::npos) {
        if (error) *error = "contains a NUL byte";
        return std::nullopt;
    }
    if (!withinDepth(text, maxDepth)) {
        if (error) *error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

} // namespace quillon::core::json
