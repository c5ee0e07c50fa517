// Per-clip deletes of AI-derived rows for the AI resets, and the residue report.
#include "index/tables/ai/DatabaseAIReset.h"
#include "index/db/StandardizedPath.h"


#include <sqlite3.h>

#include <array>

namespace quillon::index {
namespace {

struct ResidueCount {
    std::string_view key;
    std::string_view sql; // the clip's id is the only parameter
};

constexpr std::array<ResidueCount, 15> kResidueCounts{{
    {"ai_reasoning", "SELECT COUNT(*) FROM ai_reasoning WHERE asset_id = ?"},
    {"jersey_detections", "SELECT COUNT(*) FROM jersey_detections WHERE asset_id = ?"},
    {"numbered_subjects", "SELECT COUNT(*) FROM numbered_subjects WHERE asset_id = ?"},
    {"subject_spans", "SELECT COUNT(*) FROM subject_spans WHERE asset_id = ?"},
    {"identity_conflicts", "SELECT COUNT(*) FROM identity_conflicts WHERE asset_id = ?"},
    {"digest_suggestions", "SELECT COUNT(*) FROM digest_suggestions WHERE asset_id = ?"},
    {"subject_links_confirmed", "SELECT COUNT(*) FROM subject_links WHERE asset_id = ? AND confirmed = 1"},
    {"subject_links_suggested", "SELECT COUNT(*) FROM subject_links WHERE asset_id = ? AND confirmed = 0"},
    {"log_fields_live", "SELECT COUNT(*) FROM log_fields WHERE asset_id = ? AND deleted = 0"},
    {"tags_ai_or_log", "SELECT COUNT(*) FROM tags WHERE asset_id = ? AND source IN ('ai', 'log')"},
    {"screen_text_cloud", "SELECT COUNT(*) FROM ocr_text WHERE asset_id = ? AND tier = 2"},
    {"pending_new_subjects_live",
     "SELECT COUNT(*) FROM pending_new_subjects WHERE asset_id = ? AND status = 0"},
    {"subject_presence_detections", "SELECT COUNT(*) FROM subject_presence_detections WHERE asset_id = ?"},
    {"rejected_field_values", "SELECT COUNT(*) FROM rejected_field_values WHERE asset_id = ?"},
    // "ai_attempts" (by path) comes here, then:
    {"segments_ai", "SELECT COUNT(*) FROM segments WHERE asset_id = ? AND source = 'ai'"},
}};

} // namespace

std::int64_t DatabaseAIReset::abDelete(Database::Access& access, std::string_view sql,
                                       const core::AssetID& assetID) {
    Statement statement = access.prepare(sql);
    statement.bindText(1, assetID.rawValue());
    statement.stepDone();
    return sqlite3_changes64(access.connection(sql));
}

std::int64_t DatabaseAIReset::abDeleteGuarded(std::string_view sql, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    const std::int64_t deleted = abDelete(access, sql, assetID);
    if (deleted > 0) access.changed(TableGroup::ai, {assetID});
    return deleted;
}

std::int64_t DatabaseAIReset::abCount(Database::Access& access, std::string_view sql,
                                      const core::AssetID& assetID) {
    Statement statement = access.prepare(sql);
    statement.bindText(1, assetID.rawValue());
    try {
        return statement.step() ? statement.int64(0) : 0;
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::stepFailed) throw;
        return 0; // the report is informational: a count that cannot run reads 0
    }
}

std::int64_t DatabaseAIReset::abCountAIAttempts(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT COUNT(*) FROM ai_attempts WHERE path IN (?, ?)");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, standardizedPath(std::filesystem::path(assetID.rawValue())));
    try {
        return statement.step() ? statement.int64(0) : 0;
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::stepFailed) throw;
        return 0;
    }
}

std::int64_t DatabaseAIReset::clearAllReasoning(const core::AssetID& assetID) {
    return abDeleteGuarded("DELETE FROM ai_reasoning WHERE asset_id = ?", assetID);
}

std::int64_t DatabaseAIReset::clearJerseyEvidence(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    const std::int64_t detections =
        abDelete(access, "DELETE FROM jersey_detections WHERE asset_id = ?", assetID);
    const std::int64_t deleted =
        detections + abDelete(access, "DELETE FROM numbered_subjects WHERE asset_id = ?", assetID);
    if (deleted > 0) access.changed(TableGroup::ai, {assetID});
    return deleted;
}

std::int64_t DatabaseAIReset::clearAllSubjectSpans(const core::AssetID& assetID) {
    return abDeleteGuarded("DELETE FROM subject_spans WHERE asset_id = ?", assetID);
}

std::int64_t DatabaseAIReset::clearSubjectLinks(const core::AssetID& assetID) {
    return abDeleteGuarded("DELETE FROM subject_links WHERE asset_id = ?", assetID);
}

std::int64_t DatabaseAIReset::clearIdentityConflicts(const core::AssetID& assetID) {
    return abDeleteGuarded("DELETE FROM identity_conflicts WHERE asset_id = ?", assetID);
}

std::int64_t DatabaseAIReset::clearDigestSuggestions(const core::AssetID& assetID) {
    return abDeleteGuarded("DELETE FROM digest_suggestions WHERE asset_id = ?", assetID);
}

std::vector<std::pair<std::string, std::int64_t>>
DatabaseAIReset::abResetResidue(const core::AssetID& assetID) {
    Database::Access access(database_);
    const bool open = access.isOpen();
    std::vector<std::pair<std::string, std::int64_t>> out;
    out.reserve(kResidueCounts.size() + 1);
    for (std::size_t i = 0; i < kResidueCounts.size(); ++i) {
        if (i + 1 == kResidueCounts.size())
            out.emplace_back("ai_attempts", open ? abCountAIAttempts(access, assetID) : 0);
        out.emplace_back(std::string(kResidueCounts[i].key),
                         open ? abCount(access, kResidueCounts[i].sql, assetID) : 0);
    }
    return out;
}

} // namespace quillon::index
