#include "sidecar/format/LogValue.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillon::sidecar {

std::vector<std::string> LogValue::asStrings() const {
    if (const auto* l = list()) return *l;
    return {*text()};
}

std::string LogValue::dbText() const {
    if (const auto* t = text()) {
        std::string out = *t;
        out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
        return out;
    }
    // The canonical writer never fails and always writes valid UTF-8; solidus escaped as the index's
    // stored form has always had it (the array holds only strings, so every "/" is inside one).
    const std::string compact = core::json::encode(nlohmann::json(*list()));
    std::string out;
    out.reserve(compact.size());
    for (const char c : compact) {
        if (c == '/')
            out += "\\/";
        else
            out.push_back(c);
    }
    return out;
}

LogValue LogValue::fromDB(std::string_view text, bool isArray) {
    if (!isArray) return string(std::string(text));
    const auto parsed = detail::parseJSON(text, core::json::kDefaultMaxDepth);
    if (!parsed) return strings({});
    auto list = core::JsonFields::asStringList(*parsed);
    return strings(list ? std::move(*list) : std::vector<std::string>{});
}

void to_json(nlohmann::json& j, const LogValue& value) {
    if (const auto* t = value.text())
        j = *t;
    else
        j = *value.list();
}

void from_json(const nlohmann::json& j, LogValue& value) {
    if (j.is_string()) {
        value = LogValue::string(j.get<std::string>());
        return;
    }
    if (auto list = core::JsonFields::asStringList(j)) {
        value = LogValue::strings(std::move(*list));
        return;
    }
    throw core::DecodingError::dataCorrupted("LogValue is neither String nor [String]");
}

} // namespace quillon::sidecar
