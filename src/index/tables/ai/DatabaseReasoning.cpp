// AI reasoning records: the stored reply (or failure) per clip and logging profile, and reset markers.
#include "index/tables/ai/DatabaseReasoning.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/suggestions/ReasoningBatch.h"
#include "index/db/IndexReadHealth.h"
#include "index/db/WholeSeconds.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

constexpr std::string_view kUpsertReasoningSQL =
    "INSERT INTO ai_reasoning (asset_id, profile_id, status, payload, error, model, raw_reply, trace, "
    "provider, sampled_frames, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(asset_id, profile_id) DO UPDATE SET status = excluded.status, payload = excluded.payload, "
    "error = excluded.error, model = excluded.model, raw_reply = excluded.raw_reply, trace = excluded.trace, "
    "provider = excluded.provider, sampled_frames = excluded.sampled_frames, created_at = "
    "excluded.created_at";

constexpr std::string_view kStatusOK = "ok";
constexpr std::string_view kStatusFailed = "failed";
constexpr std::string_view kPermanentFailure = "permanent failure";

std::string encodeReasoning(const sidecar::ClipReasoning& reasoning) {
    return core::json::encode(nlohmann::json(reasoning));
}

std::optional<sidecar::ClipReasoning> decodeReasoning(const std::optional<std::string>& payload) {
    if (!payload) return std::nullopt;
    const auto parsed = core::json::parse(*payload);
    if (!parsed) return std::nullopt;
    try {
        return parsed->get<sidecar::ClipReasoning>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> encodedFrames(const std::vector<core::SampledFrameRecord>& frames) {
    if (frames.empty()) return std::nullopt;
    return core::SampledFrameRecord::encodeList(frames);
}

core::UnixTime secondsDate(std::int64_t seconds) {
    return core::unixTime(static_cast<double>(seconds));
}

} // namespace

void DatabaseReasoning::upsertReasoning(
    Database::Access& access, const core::AssetID& assetID, const std::string& profileID,
    std::string_view status, const std::optional<std::string>& payload,
    const std::optional<std::string>& error, const std::optional<std::string>& model,
    const std::optional<std::string>& rawReply, const std::optional<std::string>& trace,
    const std::optional<std::string>& provider, const std::optional<std::string>& sampledFrames,
    std::int64_t createdAt) {
    Statement statement = access.prepare(kUpsertReasoningSQL);
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, profileID);
    statement.bindText(3, status);
    statement.bindOptionalText(4, payload);
    statement.bindOptionalText(5, error);
    statement.bindOptionalText(6, model);
    statement.bindOptionalText(7, rawReply);
    statement.bindOptionalText(8, trace);
    statement.bindOptionalText(9, provider);
    statement.bindOptionalText(10, sampledFrames);
    statement.bindInt64(11, createdAt);
    statement.stepDone();
}

void DatabaseReasoning::storeReasoning(
    const core::AssetID& assetID, const std::string& profileID, const sidecar::ClipReasoning& reasoning,
    const std::optional<std::string>& model, const std::optional<std::string>& rawReply,
    const std::optional<std::string>& trace, const std::optional<std::string>& provider,
    const std::vector<core::SampledFrameRecord>& sampledFrames, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::int64_t createdAt = requiredWholeSeconds(at);
    upsertReasoning(access, assetID, profileID, kStatusOK, encodeReasoning(reasoning), std::nullopt, model,
                    rawReply, trace, provider, encodedFrames(sampledFrames), createdAt);
    access.changed(TableGroup::ai, {assetID});
}

void DatabaseReasoning::storeReasoningFailure(
    const core::AssetID& assetID, const std::string& profileID, const std::string& error,
    const std::optional<std::string>& model, const std::optional<std::string>& rawReply,
    const std::optional<std::string>& trace, const std::optional<std::string>& provider,
    const std::vector<core::SampledFrameRecord>& sampledFrames, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::int64_t createdAt = requiredWholeSeconds(at);
    upsertReasoning(access, assetID, profileID, kStatusFailed, std::nullopt, error, model, rawReply, trace,
                    provider, encodedFrames(sampledFrames), createdAt);
    access.changed(TableGroup::ai, {assetID});
}

void DatabaseReasoning::updateReasoningTrace(const core::AssetID& assetID, const std::string& profileID,
                                             const std::optional<std::string>& trace,
                                             const std::optional<std::string>& rawReply) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement =
        access.prepare("UPDATE ai_reasoning SET trace = ?, raw_reply = COALESCE(?, raw_reply) "
                       "WHERE asset_id = ? AND profile_id = ?");
    statement.bindOptionalText(1, trace);
    statement.bindOptionalText(2, rawReply);
    statement.bindText(3, assetID.rawValue());
    statement.bindText(4, profileID);
    statement.stepDone();
    if (sqlite3_changes64(access.connection("updateReasoningTrace")) > 0)
        access.changed(TableGroup::ai, {assetID});
}

void DatabaseReasoning::clearReasoning(const core::AssetID& assetID, const std::string& profileID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement = access.prepare("DELETE FROM ai_reasoning WHERE asset_id = ? AND profile_id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, profileID);
    statement.stepDone();
    if (sqlite3_changes64(access.connection("clearReasoning")) > 0) access.changed(TableGroup::ai, {assetID});
}

void DatabaseReasoning::markAIReset(const core::AssetID& assetID, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::int64_t resetAt = requiredWholeSeconds(at, true);
    Statement statement = access.prepare("INSERT INTO ai_reset_markers (asset_id, reset_at) VALUES (?, ?) "
                                         "ON CONFLICT(asset_id) DO UPDATE SET reset_at = "
                                         "MAX(reset_at, excluded.reset_at)");
    statement.bindText(1, assetID.rawValue());
    statement.bindInt64(2, resetAt);
    statement.stepDone();
    access.changed(TableGroup::ai, {assetID});
}

std::optional<DatabaseReasoning::StoredReasoning>
DatabaseReasoning::fetchReasoning(Database::Access& access, const core::AssetID& assetID,
                                  const std::string& profileID) {
    Statement statement =
        access.prepare("SELECT status, payload, error, model, created_at, raw_reply, trace, "
                       "provider, sampled_frames FROM ai_reasoning WHERE asset_id = ? AND "
                       "profile_id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, profileID);
    if (!statement.step()) return std::nullopt;
    StoredReasoning out;
    out.status = statement.text(0);
    out.reasoning = decodeReasoning(statement.optionalText(1));
    out.error = statement.optionalText(2);
    out.model = statement.optionalText(3);
    out.createdAt = secondsDate(statement.int64(4));
    out.rawReply = statement.optionalText(5);
    out.trace = statement.optionalText(6);
    out.provider = statement.optionalText(7);
    out.sampledFrames = core::SampledFrameRecord::decodeList(statement.optionalText(8));
    return out;
}

std::optional<DatabaseReasoning::StoredReasoning>
DatabaseReasoning::fetchReasoning(const core::AssetID& assetID, const std::string& profileID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return fetchReasoning(access, assetID, profileID);
}

std::optional<DatabaseReasoning::StoredReasoning> DatabaseReasoning::reasoning(const core::AssetID& assetID,
                                                                               const std::string& profileID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return IndexReadHealth::shared()
        .noting("reasoning.forAsset", [&] { return fetchReasoning(access, assetID, profileID); })
        .value_or(std::nullopt);
}

void DatabaseReasoning::readAIResetMarkers(Database::Access& access,
                                           std::map<std::string, core::UnixTime>& into) {
    Statement statement = access.prepare("SELECT asset_id, reset_at FROM ai_reset_markers");
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        into[statement.text(0)] = secondsDate(statement.int64(1));
    }
}

std::map<std::string, core::UnixTime> DatabaseReasoning::fetchAIResetMarkers() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::map<std::string, core::UnixTime> out;
    readAIResetMarkers(access, out);
    return out;
}

std::map<std::string, core::UnixTime> DatabaseReasoning::aiResetMarkers() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::map<std::string, core::UnixTime> out;
    IndexReadHealth::shared().noting("reasoning.resetMarkers", [&] { readAIResetMarkers(access, out); });
    return out;
}

std::vector<sidecar::ReasoningEntry>
DatabaseReasoning::reasoningEntriesForSidecar(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return reasoningEntriesForSidecar(access, assetID);
}

std::vector<sidecar::ReasoningEntry>
DatabaseReasoning::reasoningEntriesForSidecar(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT profile_id, status, payload, error, model, created_at, "
                                         "provider FROM ai_reasoning WHERE asset_id = ? "
                                         "ORDER BY profile_id ASC");
    statement.bindText(1, assetID.rawValue());
    std::vector<sidecar::ReasoningEntry> out;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        const std::string status = statement.text(1);
        const core::UnixTime createdAt = secondsDate(statement.int64(5));
        if (status == kStatusOK) {
            auto payload = decodeReasoning(statement.optionalText(2));
            if (!payload) continue;
            out.emplace_back(statement.text(0), statement.optionalText(4), statement.optionalText(6),
                             createdAt, std::string(sidecar::ReasoningEntry::statusOK), std::move(payload),
                             std::nullopt);
        } else if (status == kStatusFailed) {
            const auto error = statement.optionalText(3);
            if (core::ReasoningBatch::classifyFailure(error) != core::ReasoningBatch::FailureClass::permanent)
                continue;
            out.emplace_back(statement.text(0), statement.optionalText(4), statement.optionalText(6),
                             createdAt, std::string(sidecar::ReasoningEntry::statusFailedPermanent),
                             std::nullopt, error.value_or(std::string(kPermanentFailure)));
        }
    }
    return out;
}

void DatabaseReasoning::fillReasoningIfEmptyOrOlder(const std::vector<sidecar::ReasoningEntry>& entries,
                                                    const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    if (fillReasoningIfEmptyOrOlder(access, entries, assetID)) access.changed(TableGroup::ai, {assetID});
}

bool DatabaseReasoning::fillReasoningIfEmptyOrOlder(Database::Access& access,
                                                    const std::vector<sidecar::ReasoningEntry>& entries,
                                                    const core::AssetID& assetID) {
    // On the caller's connection and transaction. A time a damaged sidecar could carry (non-finite,
    // beyond 64 bits) makes the entry unreadable.
    bool wrote = false;
    for (const auto& entry : entries) {
        const auto t = wholeSeconds(entry.createdAt);
        if (!t) continue;
        if (const auto stored = fetchReasoning(access, assetID, entry.profileID);
            stored && core::unixSeconds(stored->createdAt) >= static_cast<double>(*t))
            continue;
        if (entry.status == sidecar::ReasoningEntry::statusOK) {
            if (!entry.payload) continue;
            std::string payload;
            try {
                payload = core::json::encode(nlohmann::json(*entry.payload));
            } catch (const std::exception&) {
                continue;
            }
            upsertReasoning(access, assetID, entry.profileID, "ok", payload, std::nullopt, entry.model,
                            std::nullopt, std::nullopt, entry.provider, std::nullopt, *t);
            wrote = true;
        } else if (entry.status == sidecar::ReasoningEntry::statusFailedPermanent) {
            upsertReasoning(access, assetID, entry.profileID, "failed", std::nullopt,
                            entry.error.value_or("permanent failure"), entry.model, std::nullopt,
                            std::nullopt, entry.provider, std::nullopt, *t);
            wrote = true;
        }
    }
    return wrote;
}

DatabaseReasoning::ReasoningStats
DatabaseReasoning::reasoningStats(const std::string& profileID, const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    ReasoningStats out;
    if (!access.isOpen() || assetIDs.empty()) return out;
    access.forEachIdChunk("SELECT status, COUNT(*) FROM ai_reasoning WHERE profile_id = ? AND asset_id IN (",
                          ") GROUP BY status", {profileID}, assetIDs, kReasoningChunkSize,
                          [&out](const Statement& row) {
                              const std::string status = row.text(0);
                              if (status == kStatusOK)
                                  out.ok += row.int64(1);
                              else if (status == kStatusFailed)
                                  out.failed += row.int64(1);
                          });
    return out;
}

std::set<core::AssetID>
DatabaseReasoning::assetIDsWithRestorableReasoning(const std::string& profileID,
                                                   const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    std::set<core::AssetID> out;
    if (!access.isOpen() || assetIDs.empty()) return out;
    access.forEachIdChunk("SELECT asset_id FROM ai_reasoning WHERE profile_id = ? AND status = 'ok' AND "
                          "payload IS NOT NULL AND asset_id IN (",
                          ")", {profileID}, assetIDs, kReasoningChunkSize, [&out](const Statement& row) {
                              if (!row.isNull(0)) out.insert(core::AssetID(row.text(0)));
                          });
    return out;
}

std::unordered_map<core::AssetID, DatabaseReasoning::ReasoningStatusRow>
DatabaseReasoning::reasoningStatusByAsset(const std::string& profileID,
                                          const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    std::unordered_map<core::AssetID, ReasoningStatusRow> out;
    if (!access.isOpen() || assetIDs.empty()) return out;
    access.forEachIdChunk(
        "SELECT asset_id, status, error FROM ai_reasoning WHERE profile_id = ? AND asset_id IN (", ")",
        {profileID}, assetIDs, kReasoningChunkSize, [&out](const Statement& row) {
            if (row.isNull(0)) return;
            out[core::AssetID(row.text(0))] = ReasoningStatusRow{row.text(1), row.optionalText(2)};
        });
    return out;
}

std::unordered_map<core::AssetID, DatabaseReasoning::FramesAndProvider>
DatabaseReasoning::sampledFramesAndProvider(const std::string& profileID,
                                            const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    std::unordered_map<core::AssetID, FramesAndProvider> out;
    if (!access.isOpen() || assetIDs.empty()) return out;
    access.forEachIdChunk(
        "SELECT asset_id, provider, sampled_frames FROM ai_reasoning WHERE profile_id = ? AND asset_id IN (",
        ")", {profileID}, assetIDs, Database::kChunkSize, [&out](const Statement& row) {
            if (row.isNull(0)) return;
            auto frames = core::SampledFrameRecord::decodeList(row.optionalText(2));
            if (frames.empty()) return;
            out[core::AssetID(row.text(0))] = FramesAndProvider{std::move(frames), row.optionalText(1)};
        });
    return out;
}

std::int64_t DatabaseReasoning::countFreshReasoningSince(const std::string& projectID, core::UnixTime since) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    const std::int64_t sinceSeconds = requiredWholeSeconds(since);
    Statement statement = access.prepare("SELECT COUNT(DISTINCT r.asset_id) FROM ai_reasoning r "
                                         "JOIN assets a ON a.id = r.asset_id "
                                         "JOIN project_members m ON m.content_key = a.content_key "
                                         "WHERE m.project_id = ? AND r.created_at > ?");
    statement.bindText(1, core::text::lowercased(projectID));
    statement.bindInt64(2, sinceSeconds);
    if (!statement.step()) return 0;
    return statement.int64(0);
}

} // namespace quillon::index
