#include "core/scan/ScanReadFailure.h"

#include "core/common/DecodingError.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string_view toString(ScanReadFailure::Kind kind) {
    switch (kind) {
    case ScanReadFailure::Kind::rootOpen:
        return "rootOpen";
    case ScanReadFailure::Kind::directoryListing:
        return "directoryListing";
    case ScanReadFailure::Kind::entryStat:
        return "entryStat";
    }
    return "directoryListing";
}

std::optional<ScanReadFailure::Kind> scanReadFailureKindFromString(std::string_view text) {
    for (const auto kind : {ScanReadFailure::Kind::rootOpen, ScanReadFailure::Kind::directoryListing,
                            ScanReadFailure::Kind::entryStat})
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

namespace {
template <class Json> void write(Json& j, const ScanReadFailure& failure) {
    j = Json::object();
    j["path"] = text::sanitizeUtf8(failure.path);
    j["kind"] = std::string(toString(failure.kind));
}
} // namespace

void to_json(nlohmann::json& j, const ScanReadFailure& failure) {
    write(j, failure);
}
void to_json(nlohmann::ordered_json& j, const ScanReadFailure& failure) {
    write(j, failure);
}

void from_json(const nlohmann::json& j, ScanReadFailure& failure) {
    const auto kindText = j.at("kind").get<std::string>();
    const auto kind = scanReadFailureKindFromString(kindText);
    if (!kind) throw DecodingError::dataCorrupted("not a read failure kind: " + kindText);
    failure.path = j.at("path").get<std::string>();
    failure.kind = *kind;
}

} // namespace quillon::core
