#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/media/LogDetectionRow.h"

#include <string>
#include <unordered_map>

namespace quillon::index {

// The log-format override stored on a clip and the log-curve detection cache. When closed the reads
// answer empty; a failed statement throws its DatabaseError.
class DatabaseLogDetection {
public:
    explicit DatabaseLogDetection(Database& database) : database_(database) {}

    // Every clip with a stored override, to its text.
    std::unordered_map<core::AssetID, std::string> logOverrides();
    // Every clip with a detection row.
    std::unordered_map<core::AssetID, LogDetectionRow> logDetections();

private:
    Database& database_;
};

} // namespace quillon::index
