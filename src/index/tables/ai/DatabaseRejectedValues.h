#pragma once

#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Rejected suggestion values: per clip, the values the user turned down for a field.
class DatabaseRejectedValues {
public:
    explicit DatabaseRejectedValues(Database& database) : database_(database) {}

    struct RejectedFieldValueRow {
        core::AssetID assetID;
        std::string fieldKey;
        std::string value; // as the latest rejection wrote it
        core::UnixTime rejectedAt{};
        bool operator==(const RejectedFieldValueRow&) const = default;
    };
    static constexpr std::int64_t maxRejectedFieldValuesPerAsset = 20;
    // Records one rejection per clip, field and value without regard to case (trimmed; blanks ignored),
    // then keeps the clip's 20 latest.
    void rejectFieldValue(const core::AssetID& assetID, std::string_view fieldKey, std::string_view value,
                          core::UnixTime at);
    // Newest first; empty when closed.
    std::vector<RejectedFieldValueRow> rejectedFieldValues(const core::AssetID& assetID);
    // Rows deleted; 0 when closed.
    std::int64_t clearRejectedFieldValues(const core::AssetID& assetID);

    // The same read inside another operation's hold of the index: empty when the statement cannot be
    // prepared, a failed step throws.
    static std::vector<RejectedFieldValueRow> rejectedFieldValues(Database::Access& access,
                                                                  const core::AssetID& assetID);

private:
    // Keeps the clip's maxRejectedFieldValuesPerAsset latest rows.
    static void pruneRejectedFieldValues(Database::Access& access, const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
