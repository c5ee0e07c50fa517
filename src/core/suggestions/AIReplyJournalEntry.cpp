#include "core/suggestions/AIReplyJournalEntry.h"

#include "core/common/Json.h"
#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {
namespace {

// A key's value of the expected type; none when missing or null; throws when of another type.
struct WrongType {};

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = JsonFields::member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw WrongType{};
    return value->get<std::string>();
}

} // namespace

std::optional<AIReplyJournalEntry> AIReplyJournalEntry::decodeLine(std::string_view line) {
    const auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& object = *parsed;
    try {
        AIReplyJournalEntry entry;
        auto assetID = text(object, "asset_id");
        auto profileID = text(object, "profile_id");
        if (!assetID || !profileID) return std::nullopt;
        entry.assetID = std::move(*assetID);
        entry.profileID = std::move(*profileID);
        if (const nlohmann::json* ts = JsonFields::member(object, "ts")) {
            if (!ts->is_number()) throw WrongType{};
            entry.ts = unixTime(ts->get<double>());
        }
        entry.path = text(object, "path");
        entry.contentKey = text(object, "content_key");
        entry.engineID = text(object, "engine_id").value_or(std::string());
        entry.model = text(object, "model");
        entry.provider = text(object, "provider");
        entry.raw = text(object, "raw").value_or(std::string());
        entry.error = text(object, "error");
        const auto status = text(object, "status");
        entry.status = status ? *status : std::string(entry.raw.empty() ? statusFailed : statusOK);
        if (const nlohmann::json* consumed = JsonFields::member(object, "consumed")) {
            if (!consumed->is_boolean()) throw WrongType{};
            entry.consumed = consumed->get<bool>();
        }
        return entry;
    } catch (const WrongType&) {
        return std::nullopt;
    }
}

} // namespace quillon::core
