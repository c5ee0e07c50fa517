#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "sidecar/format/LogField.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Log fields: one `log_fields` row per clip and field key with its value, source, confidence,
// confirmation, tombstone flag (`deleted`), wall-clock `updated_at` and the palette that wrote it.
// A list is stored as LogValue::dbText(), the one encoder of that text: assetsWithLogField compares
// it exactly, so a list is found by LogValue::strings(list).dbText(). Writers stamp the clip's
// metadata_updated_at with now(). When closed, writers do nothing and readers answer empty.
class DatabaseLogFields {
public:
    explicit DatabaseLogFields(Database& database) : database_(database) {}

    struct LogFieldMeta {
        bool confirmed = false;
        double updatedAt = 0;
        bool operator==(const LogFieldMeta&) const = default;
    };
    // Guarded writes (updated_at = wall clock): an unconfirmed AI value is held back when the stored row,
    // live or tombstone, is confirmed or strictly newer. metadata_updated_at moves either way.
    void setLogField(std::string_view key, const std::string& scalar, sidecar::LogSource source,
                     std::optional<double> confidence, bool confirmed,
                     const std::optional<std::string>& profileID, const core::AssetID& assetID);
    void setLogField(std::string_view key, const sidecar::LogValue& value, sidecar::LogSource source,
                     std::optional<double> confidence, bool confirmed,
                     const std::optional<std::string>& profileID, const core::AssetID& assetID);
    void setLogFieldList(std::string_view key, const std::vector<std::string>& list,
                         sidecar::LogSource source, std::optional<double> confidence, bool confirmed,
                         const std::optional<std::string>& profileID, const core::AssetID& assetID);
    // Marks an existing row confirmed (no row: no change), then stamps the clip.
    void confirmLogField(std::string_view key, const core::AssetID& assetID);
    // Writes a tombstone (also without a prior row), then stamps the clip.
    void deleteLogField(std::string_view key, const core::AssetID& assetID);
    // Tombstones every live row with one time; a clip without live rows is left untouched.
    void clearAllLogFields(const core::AssetID& assetID);
    // The clip's live rows by key. Throws on any failed read.
    std::map<std::string, sidecar::LogField> logFields(const core::AssetID& assetID);
    // Clips with at least one live row; empty when the statement cannot be prepared.
    std::set<core::AssetID> assetIDsWithLogData();
    // Clips whose live row for `key` holds exactly the stored text `value` (confirmed ones only when
    // asked), in the database's order; empty when the statement cannot be prepared.
    std::vector<core::AssetID> assetsWithLogField(std::string_view key, std::string_view value,
                                                  bool confirmedOnly);

    // Primitives for code that holds the index inside its own operation (and transaction). None of them
    // stamps the clip.
    // A live row written now (wall clock) with these values.
    static sidecar::LogField freshLogField(sidecar::LogValue value, sidecar::LogSource source,
                                           std::optional<double> confidence, bool confirmed,
                                           const std::optional<std::string>& profileID);
    // The upsert: a row without a profile id keeps the stored one.
    static void writeLogField(Database::Access& access, const core::AssetID& assetID, std::string_view key,
                              const sidecar::LogField& field);
    // The guarded upsert (see setLogField); answers whether the row was written.
    static bool writeGuardedLogField(Database::Access& access, const core::AssetID& assetID,
                                     std::string_view key, const sidecar::LogField& field);
    // The row's confirmation and clock (live or tombstone); none without a row. Throws when the read
    // fails: the guard decides on it.
    static std::optional<LogFieldMeta> logFieldMeta(Database::Access& access, const core::AssetID& assetID,
                                                    std::string_view key);
    // Every row of the clip, tombstones included. Throws on any failed read.
    static std::map<std::string, sidecar::LogField> fetchLogFields(Database::Access& access,
                                                                   const core::AssetID& assetID);
    // The clip's live row for the key, and all its live rows by key. Throw on any failed read.
    static std::optional<sidecar::LogField> liveLogField(Database::Access& access,
                                                         const core::AssetID& assetID, std::string_view key);
    static std::map<std::string, sidecar::LogField> liveLogFields(Database::Access& access,
                                                                  const core::AssetID& assetID);
    // A sidecar's log fields. Authoritative: the clip's rows are replaced by the given ones. Otherwise
    // a key that already has a row (live or tombstone) is left as it is. The first failure is thrown.
    static void applyLogFields(Database::Access& access, const core::AssetID& assetID,
                               const std::map<std::string, sidecar::LogField>& fields, bool authoritative);

private:
    Database& database_;
};

} // namespace quillon::index
