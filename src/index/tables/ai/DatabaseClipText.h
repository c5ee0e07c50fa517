#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/ai/OCRLineRow.h"
#include "index/tables/ai/TranscriptSegmentRow.h"

#include <vector>

namespace quillon::index {

// Text read in a clip: its screen-text lines and its transcript, inside another operation's hold of the
// index. A failed read throws.
class DatabaseClipText {
public:
    // The screen-text lines of the clip's highest stored tier: most frames seen first, then higher
    // confidence, then text.
    static std::vector<OCRLineRow> ocrText(Database::Access& access, const core::AssetID& assetID);
    // The clip's transcript by start time.
    static std::vector<TranscriptSegmentRow> transcriptSegments(Database::Access& access,
                                                                const core::AssetID& assetID);
};

} // namespace quillon::index
