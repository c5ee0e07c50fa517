#include "sidecar/format/Assertion.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/platform/LoginName.h"
#include "core/time/IsoDate.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace quillon::sidecar {

namespace {

std::string hostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

std::optional<std::string> computerName() {
    std::ifstream in("/etc/machine-info");
    if (!in) return std::nullopt;
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return Assertion::prettyHostname(text);
}

} // namespace

std::optional<std::string> Assertion::Value::stringValue() const {
    if (const auto* t = text()) return *t;
    return std::nullopt;
}

const std::string& Assertion::localAuthorIdentity() {
    static const std::string identity = [] {
        const auto pretty = computerName();
        return authorIdentity(core::loginName(), pretty ? std::optional<std::string_view>(*pretty) : std::nullopt,
                              hostName());
    }();
    return identity;
}

std::string Assertion::authorIdentity(std::string_view login, std::optional<std::string_view> computer,
                                      std::string_view host) {
    std::string out = "oc:";
    out.append(login).append("/");
    out.append(computer && !computer->empty() ? *computer : host);
    return out;
}

std::optional<std::string> Assertion::prettyHostname(std::string_view machineInfo) {
    constexpr std::string_view key = "PRETTY_HOSTNAME=";
    std::size_t pos = 0;
    while (pos <= machineInfo.size()) {
        std::size_t end = machineInfo.find('\n', pos);
        if (end == std::string_view::npos) end = machineInfo.size();
        std::string_view line = machineInfo.substr(pos, end - pos);
        pos = end + 1;
        if (!line.starts_with(key)) continue;
        std::string_view raw = line.substr(key.size());
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string value;
        if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
            const bool doubleQuoted = raw.front() == '"';
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (doubleQuoted && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value.push_back(raw[i]);
            }
        } else {
            value = std::string(raw);
        }
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::string Assertion::rfc3339(core::UnixTime time) {
    return core::formatIsoDate(core::unixSeconds(time));
}

void to_json(nlohmann::json& j, const Assertion::Value& value) {
    if (const auto* t = value.text())
        j = *t;
    else if (const auto* n = value.numberValue())
        j = *n;
    else
        j = *value.boolValue();
}

void from_json(const nlohmann::json& j, Assertion::Value& value) {
    if (j.is_string())
        value = Assertion::Value::string(j.get<std::string>());
    else if (j.is_boolean())
        value = Assertion::Value::boolean(j.get<bool>());
    else if (const auto n = core::JsonFields::asDouble(j))
        value = Assertion::Value::number(*n);
    else
        throw core::DecodingError::dataCorrupted("assertion value not string/number/bool");
}

void to_json(nlohmann::json& j, const Assertion& a) {
    j = nlohmann::json::object();
    j["namespace"] = a.namespaceName;
    j["key"] = a.key;
    j["value"] = a.value ? nlohmann::json(*a.value) : nlohmann::json(nullptr);
    j["asserted_by"] = a.assertedBy;
    j["asserted_at"] = a.assertedAt;
}

void from_json(const nlohmann::json& j, Assertion& assertion) {
    detail::requireObject(j, "assertion");
    Assertion a;
    a.namespaceName = detail::requiredString(j, "namespace");
    a.key = detail::requiredString(j, "key");
    if (const nlohmann::json* v = core::JsonFields::member(j, "value")) a.value = v->get<Assertion::Value>();
    const nlohmann::json* by = core::JsonFields::member(j, "asserted_by");
    a.assertedBy = by && by->is_string() ? by->get<std::string>() : std::string();
    const nlohmann::json* at = core::JsonFields::member(j, "asserted_at");
    a.assertedAt = at && at->is_string() ? at->get<std::string>() : std::string();
    assertion = std::move(a);
}

} // namespace quillon::sidecar
