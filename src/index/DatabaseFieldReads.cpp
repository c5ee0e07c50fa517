// A clip's field values as a palette sees them: native columns, user keywords and log fields.
#include "index/Database.h"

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

FieldValue Database::fieldValueLocked(sqlite3* db, const core::FieldDef& def, const core::AssetID& assetID) {
    if (!db) return def.target == FieldTarget::tags ? FieldValue::list({}) : FieldValue::cleared();
    Access access(*this, Access::AlreadyHeld{});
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
        return FieldValue::list(tagsLocked(db, assetID, TagSource::user));
    case FieldTarget::logField:
        break;
    }
    const auto row = liveLogFieldLocked(db, assetID, def.key);
    return row ? logValue(row->value) : FieldValue::cleared();
}

FieldValue Database::fieldValue(const core::FieldDef& def, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    return fieldValueLocked(handle_.get(), def, assetID);
}

std::map<std::string, FieldValue> Database::fieldValues(const core::LogSelectorProfile& profile,
                                                        const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    std::map<std::string, FieldValue> out;
    for (const auto& def : profile.fields)
        out.insert_or_assign(def.key, fieldValueLocked(handle_.get(), def, assetID));
    return out;
}

std::map<std::string, FieldValue> Database::confirmedFieldValues(const core::LogSelectorProfile& profile,
                                                                 const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    sqlite3* db = handle_.get();
    const auto live = db ? liveLogFieldsLocked(db, assetID) : std::map<std::string, sidecar::LogField>{};
    std::map<std::string, FieldValue> out;
    for (const auto& def : profile.fields) {
        if (def.target != FieldTarget::logField) {
            out.insert_or_assign(def.key, fieldValueLocked(db, def, assetID));
            continue;
        }
        const auto row = live.find(def.key);
        out.insert_or_assign(def.key, row != live.end() && row->second.confirmed ? logValue(row->second.value)
                                                                                 : FieldValue::cleared());
    }
    return out;
}

std::vector<Database::OrphanFieldValue> Database::orphanFieldValues(const core::LogSelectorProfile& profile,
                                                                    const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    return orphanFieldValuesLocked(handle_.get(), profile, assetID);
}

std::vector<Database::OrphanFieldValue>
Database::orphanFieldValuesLocked(sqlite3* db, const core::LogSelectorProfile& profile,
                                  const core::AssetID& assetID) {
    std::set<std::string, std::less<>> keys;
    for (const auto& def : profile.fields)
        keys.insert(def.key);
    std::vector<OrphanFieldValue> out;
    // The map is ordered by key, byte-wise.
    for (const auto& [key, row] : liveLogFieldsLocked(db, assetID))
        if (keys.count(key) == 0)
            out.push_back(
                {key, logValue(row.value), row.confirmed, row.source, row.profileID, row.updatedAt});
    return out;
}

std::map<std::string, FieldValue>
Database::confirmedFieldValuesIncludingOrphans(const core::LogSelectorProfile& profile,
                                               const core::AssetID& assetID) {
    auto out = confirmedFieldValues(profile, assetID);
    for (auto& orphan : orphanFieldValues(profile, assetID))
        if (orphan.confirmed && out.count(orphan.key) == 0) out.emplace(orphan.key, std::move(orphan.value));
    return out;
}

} // namespace quillon::index
