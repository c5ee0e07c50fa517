#pragma once

#include "core/common/AssetID.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/tables/logging/FieldValue.h"
#include "sidecar/format/LogSource.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// Field reads through a palette's field definitions: native columns, user keywords and log fields.
class DatabaseFieldReads {
public:
    explicit DatabaseFieldReads(Database& database) : database_(database) {}

    // A live log value whose key is not a field of a given profile.
    struct OrphanFieldValue {
        std::string key;
        FieldValue value;
        bool confirmed = false;
        sidecar::LogSource source = sidecar::LogSource::user;
        std::optional<std::string> profileID;
        core::UnixTime updatedAt{};
        bool operator==(const OrphanFieldValue&) const = default;
    };
    // The field's current value as the palette sees it; reads throw on failure. When closed, every
    // target reads as cleared except keywords (the empty list).
    FieldValue fieldValue(const core::FieldDef& def, const core::AssetID& assetID);
    // One entry per field key of the profile (a repeated key keeps the later field's value).
    std::map<std::string, FieldValue> fieldValues(const core::LogSelectorProfile& profile,
                                                  const core::AssetID& assetID);
    // As fieldValues, but a log field counts only when its value is confirmed.
    std::map<std::string, FieldValue> confirmedFieldValues(const core::LogSelectorProfile& profile,
                                                           const core::AssetID& assetID);
    // The clip's live log values for keys the profile does not have, by key.
    std::vector<OrphanFieldValue> orphanFieldValues(const core::LogSelectorProfile& profile,
                                                    const core::AssetID& assetID);
    // The confirmed values plus the confirmed orphans whose key has no entry yet.
    std::map<std::string, FieldValue>
    confirmedFieldValuesIncludingOrphans(const core::LogSelectorProfile& profile,
                                         const core::AssetID& assetID);

    // Primitives for code that holds the index inside its own operation.
    // As fieldValue (a closed index included).
    static FieldValue fieldValue(Database::Access& access, const core::FieldDef& def,
                                 const core::AssetID& assetID);
    // Live log-field rows of the clip whose key is no field of the profile, ordered by key.
    static std::vector<OrphanFieldValue> orphanFieldValues(Database::Access& access,
                                                           const core::LogSelectorProfile& profile,
                                                           const core::AssetID& assetID);


    // The given current values, else every profile field's value read from the index (a failure
    // throws); inside another operation's hold of the index.
    static std::map<std::string, FieldValue>
    currentValues(Database::Access& access, const core::LogSelectorProfile& profile,
                  const core::AssetID& assetID,
                  const std::optional<std::map<std::string, FieldValue>>& given);
private:
    Database& database_;
};

} // namespace quillon::index
