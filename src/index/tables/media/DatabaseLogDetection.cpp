#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::index {

std::unordered_map<core::AssetID, std::string> DatabaseLogDetection::logOverrides() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement =
        access.prepare("SELECT id, log_override FROM assets WHERE log_override IS NOT NULL");
    std::unordered_map<core::AssetID, std::string> out;
    while (statement.step())
        out.insert_or_assign(core::AssetID(statement.text(0)), statement.text(1));
    return out;
}

std::unordered_map<core::AssetID, LogDetectionRow> DatabaseLogDetection::logDetections() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT asset_id, is_log, confidence, black_floor, white_ceiling, "
                                         "flavor, detected_at FROM log_detection");
    std::unordered_map<core::AssetID, LogDetectionRow> out;
    while (statement.step()) {
        LogDetectionRow row;
        row.isLog = statement.int64(1) != 0;
        row.confidence = statement.real(2);
        row.blackFloor = statement.real(3);
        row.whiteCeiling = statement.real(4);
        row.flavor = statement.optionalText(5);
        row.detectedAt = core::unixTime(statement.real(6));
        out.insert_or_assign(core::AssetID(statement.text(0)), std::move(row));
    }
    return out;
}

} // namespace quillon::index
