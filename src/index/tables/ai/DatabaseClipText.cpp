#include "index/tables/ai/DatabaseClipText.h"

#include "core/models/ArtifactTier.h"
#include "core/time/UnixTime.h"
#include "index/db/Statement.h"

namespace quillon::index {

std::vector<OCRLineRow> DatabaseClipText::ocrText(Database::Access& access, const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT text, confidence, t_ms, frames_seen, detected_at, tier, engine "
                       "FROM ocr_text WHERE asset_id = ?1 "
                       "AND tier = (SELECT MAX(tier) FROM ocr_text WHERE asset_id = ?1) "
                       "ORDER BY frames_seen DESC, confidence DESC, text");
    statement.bindText(1, assetID.rawValue());
    std::vector<OCRLineRow> out;
    while (statement.step())
        out.push_back(OCRLineRow{statement.text(0), statement.real(1), statement.int64(2), statement.int64(3),
                                 core::unixTime(statement.real(4)),
                                 core::artifactTierClamping(statement.int64(5)), statement.optionalText(6)});
    return out;
}

std::vector<TranscriptSegmentRow> DatabaseClipText::transcriptSegments(Database::Access& access,
                                                                         const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "SELECT start_ms, end_ms, text FROM transcripts WHERE asset_id = ? ORDER BY start_ms, id");
    statement.bindText(1, assetID.rawValue());
    std::vector<TranscriptSegmentRow> out;
    while (statement.step())
        out.push_back(TranscriptSegmentRow{statement.int64(0), statement.int64(1), statement.text(2)});
    return out;
}

} // namespace quillon::index
