// Cloud-tier screen text of a clip in `ocr_text`: the newest stamp and the tiered write.
#include "index/tables/ai/DatabaseCloudScreenText.h"

#include "core/common/Text.h"
#include "index/db/Transaction.h"

#include <sqlite3.h>

#include <cmath>
#include <unordered_set>

namespace quillon::index {
namespace {

// Lines split at U+000A..U+000D, U+0085, U+2028 and U+2029, trimmed, empty ones dropped, and later
// repeats that differ only in letter case dropped.
std::vector<std::string> screenTextLines(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t breakLength = 0;
        if (c >= 0x0A && c <= 0x0D)
            breakLength = 1;
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
            breakLength = 2;
        else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
            breakLength = 3;
        if (breakLength == 0) {
            current += text[i];
            continue;
        }
        pieces.push_back(std::move(current));
        current.clear();
        i += breakLength - 1;
    }
    pieces.push_back(std::move(current));

    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto& piece : pieces) {
        std::string line = core::text::trimmed(piece);
        if (line.empty()) continue;
        if (!seen.insert(core::text::lowercased(line)).second) continue;
        out.push_back(std::move(line));
    }
    return out;
}

std::string tierFloorSQL(std::string_view head, core::ArtifactTier tier) {
    // The tier is one of three fixed values; its decimal form is the only thing spliced.
    return std::string(head) + std::to_string(core::rawValue(tier));
}

} // namespace

std::optional<core::ArtifactTier> DatabaseCloudScreenText::bestOCRTier(Database::Access& access,
                                                                       const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT MAX(tier) FROM ocr_text WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return core::artifactTierClamping(statement.int64(0));
}

std::optional<core::UnixTime> DatabaseCloudScreenText::newestOCRStamp(const core::AssetID& assetID,
                                                                      core::ArtifactTier tierAtLeast) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    Statement statement = access.prepare(
        tierFloorSQL("SELECT MAX(detected_at) FROM ocr_text WHERE asset_id = ? AND tier >= ", tierAtLeast));
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return core::unixTime(statement.real(0));
}

DatabaseCloudScreenText::CloudScreenTextOutcome
DatabaseCloudScreenText::upsertCloudScreenText(const std::string& text, const core::AssetID& assetID,
                                               const std::string& engine, core::UnixTime at) {
    Database::Access access(database_);
    sqlite3* db = access.connection("upsertCloudScreenText");
    const std::vector<std::string> lines = screenTextLines(text);
    if (lines.empty()) return CloudScreenTextOutcome{};
    const double detectedAt = core::unixSeconds(at);
    if (!std::isfinite(detectedAt)) throw DatabaseError::bindFailed(SQLITE_RANGE, "time out of range");

    const auto previousBest = bestOCRTier(access, assetID);
    if (previousBest && core::rawValue(*previousBest) > core::rawValue(core::ArtifactTier::cloudModel))
        return CloudScreenTextOutcome{CloudScreenTextOutcome::Kind::rejectedByHigherTier, 0, previousBest,
                                      std::nullopt};

    Transaction transaction(db);
    {
        Statement clear =
            access.prepare("DELETE FROM ocr_text WHERE asset_id = ? AND tier >= 2 AND tier <= 2");
        clear.bindText(1, assetID.rawValue());
        clear.stepDone();
    }
    Statement insert = access.prepare("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, "
                                      "detected_at, tier, engine) VALUES (?, 0, ?, 1.0, 1, ?, 2, ?)");
    for (const auto& line : lines) {
        insert.bindText(1, assetID.rawValue());
        insert.bindText(2, line);
        insert.bindDouble(3, detectedAt);
        insert.bindText(4, engine);
        insert.stepDone();
        insert.reset();
    }
    transaction.commit();
    access.changed(TableGroup::ai, {assetID});
    return CloudScreenTextOutcome{CloudScreenTextOutcome::Kind::stored,
                                  static_cast<std::int64_t>(lines.size()), std::nullopt, previousBest};
}

} // namespace quillon::index
