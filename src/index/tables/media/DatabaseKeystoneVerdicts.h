#pragma once

#include "index/db/Database.h"
#include "index/tables/media/KeystoneVerdictRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillon::index {

// Edited-master verdicts by content key and scene-detection parameter token. Reads never throw: a closed
// index or a failed statement reads as none. Unknown stored texts read as their fallbacks.
class DatabaseKeystoneVerdicts {
public:
    explicit DatabaseKeystoneVerdicts(Database& database) : database_(database) {}

    // Stores or replaces the verdict of the key and token; `decidedAt` defaults to the index clock.
    // Nothing for an empty key or a closed index. Throws DatabaseError on a failed statement.
    void recordKeystoneVerdict(const std::string& contentKey, const std::string& paramsToken,
                               const core::KeystoneVerdict& verdict, std::optional<double> bitsPerSecond,
                               core::KeystoneCostClass costClass,
                               std::optional<core::UnixTime> decidedAt = std::nullopt);
    // Every verdict derived under `paramsToken`, by content key.
    std::unordered_map<std::string, KeystoneVerdictRow> keystoneVerdicts(const std::string& paramsToken);
    // Rows in the table. Throws DatabaseError.
    std::int64_t keystoneVerdictCount();

private:
    Database& database_;
};

} // namespace quillon::index
