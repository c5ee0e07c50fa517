#include "core/diagnostics/DiagnosticsKnobSnapshot.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace quillon::core {
namespace {

constexpr std::array<std::string_view, 13> kSecretFragments{
    "apikey", "api_key",   "api-key",    "accesskey",  "access_key", "privatekey", "secret",
    "token",  "password", "passphrase", "credential", "bearer",     "keychain"};

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// "scheme://user:password@host/…" with "***" in place of "user:password"; other texts unchanged.
std::string withoutUserInfo(const std::string& text) {
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return text;
    const auto colon = text.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return text;
    if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeChar)) return text;
    const auto authorityStart = colon + 3;
    auto authorityEnd = text.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = text.size();
    const auto at = text.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart) return text;
    return text.substr(0, authorityStart) + "***" + text.substr(at);
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace

bool DiagnosticsKnobSnapshot::isSecretLike(std::string_view key) {
    const auto lower = text::lowercased(key);
    return std::any_of(kSecretFragments.begin(), kSecretFragments.end(),
                       [&](std::string_view fragment) { return lower.find(fragment) != std::string::npos; });
}

std::string DiagnosticsKnobSnapshot::render(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return number::format(value.get<double>());
    case nlohmann::json::value_t::string: return withoutUserInfo(value.get<std::string>());
    case nlohmann::json::value_t::array: return "[" + counted(value.size(), "item", "items") + "]";
    case nlohmann::json::value_t::object: return "{" + counted(value.size(), "entry", "entries") + "}";
    case nlohmann::json::value_t::binary:
        return "(" + std::to_string(value.get_binary().size()) + "-byte blob)";
    default: return "(null)";
    }
}

std::map<std::string, std::string> DiagnosticsKnobSnapshot::snapshot(const nlohmann::json& defaults) {
    std::map<std::string, std::string> kept;
    if (!defaults.is_object()) return kept;
    for (const auto& [key, value] : defaults.items()) {
        const bool ours = std::any_of(knobPrefixes.begin(), knobPrefixes.end(),
                                      [&](std::string_view prefix) { return key.starts_with(prefix); });
        if (!ours || isSecretLike(key)) continue;
        kept.emplace(key, render(value));
    }
    return kept;
}

std::string DiagnosticsKnobSnapshot::reportText(const nlohmann::json& defaults) {
    std::string out;
    for (const auto& [key, value] : snapshot(defaults)) {
        if (!out.empty()) out += '\n';
        out += key + " = " + value;
    }
    return out;
}

} // namespace quillon::core
