// A clip's field values as a palette sees them: native columns, user keywords and log fields.
#include "index/tables/logging/DatabaseFieldReads.h"

#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include "index/tables/clips/DatabaseMetadata.h"

#include <set>

namespace quillon::index {
namespace {

using core::FieldTarget;

FieldValue logValue(const sidecar::LogValue& value) {
    if (const auto* list = value.list()) return FieldValue::list(*list);
    return FieldValue::scalar(*value.text());
}

} // namespace

FieldValue DatabaseFieldReads::fieldValue(Database::Access& access, const core::FieldDef& def,
                                          const core::AssetID& assetID) {
    if (!access.isOpen())
        return def.target == FieldTarget::tags ? FieldValue::list({}) : FieldValue::cleared();
    const auto textColumn = [&](std::string_view column) -> FieldValue {
        Statement statement = DatabaseMetadata::assetColumnStatement(access, column, assetID);
        if (!statement.step() || statement.isNull(0)) return FieldValue::cleared();
        return FieldValue::scalar(statement.text(0));
    };
    switch (def.target) {
    case FieldTarget::reviewFlag: {
        const auto flag = DatabaseMetadata::metadataInt(access, "review_flag", assetID);
        if (flag == 1) return FieldValue::scalar("good");
        if (flag == -1) return FieldValue::scalar("bad");
        return FieldValue::cleared();
    }
    case FieldTarget::rating: {
        const auto rating = DatabaseMetadata::metadataInt(access, "rating", assetID);
        return rating ? FieldValue::scalar(std::to_string(*rating)) : FieldValue::cleared();
    }
    case FieldTarget::colorLabel:
        return textColumn("color_label");
    case FieldTarget::note:
        return textColumn("notes");
    case FieldTarget::tags:
        return FieldValue::list(DatabaseNativeFields::tags(access, assetID, TagSource::user));
    case FieldTarget::logField:
        break;
    }
    const auto row = DatabaseLogFields::liveLogField(access, assetID, def.key);
    return row ? logValue(row->value) : FieldValue::cleared();
}

FieldValue DatabaseFieldReads::fieldValue(const core::FieldDef& def, const core::AssetID& assetID) {
    Database::Access access(database_);
    return fieldValue(access, def, assetID);
}

std::map<std::string, FieldValue> DatabaseFieldReads::fieldValues(const core::LogSelectorProfile& profile,
                                                                  const core::AssetID& assetID) {
    Database::Access access(database_);
    std::map<std::string, FieldValue> out;
    for (const auto& def : profile.fields)
        out.insert_or_assign(def.key, fieldValue(access, def, assetID));
    return out;
}

std::map<std::string, FieldValue>
DatabaseFieldReads::confirmedFieldValues(const core::LogSelectorProfile& profile,
                                         const core::AssetID& assetID) {
    Database::Access access(database_);
    const auto live = access.isOpen() ? DatabaseLogFields::liveLogFields(access, assetID)
                                      : std::map<std::string, sidecar::LogField>{};
    std::map<std::string, FieldValue> out;
    for (const auto& def : profile.fields) {
        if (def.target != FieldTarget::logField) {
            out.insert_or_assign(def.key, fieldValue(access, def, assetID));
            continue;
        }
        const auto row = live.find(def.key);
        out.insert_or_assign(def.key, row != live.end() && row->second.confirmed ? logValue(row->second.value)
                                                                                 : FieldValue::cleared());
    }
    return out;
}

std::vector<DatabaseFieldReads::OrphanFieldValue>
DatabaseFieldReads::orphanFieldValues(const core::LogSelectorProfile& profile, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return orphanFieldValues(access, profile, assetID);
}

std::vector<DatabaseFieldReads::OrphanFieldValue>
DatabaseFieldReads::orphanFieldValues(Database::Access& access, const core::LogSelectorProfile& profile,
                                      const core::AssetID& assetID) {
    std::set<std::string, std::less<>> keys;
    for (const auto& def : profile.fields)
        keys.insert(def.key);
    std::vector<OrphanFieldValue> out;
    // The map is ordered by key, byte-wise.
    for (const auto& [key, row] : DatabaseLogFields::liveLogFields(access, assetID))
        if (keys.count(key) == 0)
            out.push_back(
                {key, logValue(row.value), row.confirmed, row.source, row.profileID, row.updatedAt});
    return out;
}

std::map<std::string, FieldValue>
DatabaseFieldReads::confirmedFieldValuesIncludingOrphans(const core::LogSelectorProfile& profile,
                                                         const core::AssetID& assetID) {
    auto out = confirmedFieldValues(profile, assetID);
    for (auto& orphan : orphanFieldValues(profile, assetID))
        if (orphan.confirmed && out.count(orphan.key) == 0) out.emplace(orphan.key, std::move(orphan.value));
    return out;
}

std::map<std::string, FieldValue>
DatabaseFieldReads::currentValues(Database::Access& access, const core::LogSelectorProfile& profile,
                                      const core::AssetID& assetID,
                                      const std::optional<std::map<std::string, FieldValue>>& given) {
    if (given) return *given;
    access.connection("currentValues");
    std::map<std::string, FieldValue> current;
    for (const core::FieldDef& def : profile.fields)
        current.insert_or_assign(def.key, DatabaseFieldReads::fieldValue(access, def, assetID));
    return current;
}

} // namespace quillon::index
