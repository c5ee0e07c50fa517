// Multicam stacks and the capture facts from which candidate groups are formed.
#include "index/tables/media/DatabaseMulticam.h"

#include "core/multicam/DeviceIdentity.h"
#include "index/db/Transaction.h"
#include "index/tables/clips/DatabaseContentKeys.h"

#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {

namespace {

using Clock = std::chrono::system_clock;

double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

Clock::time_point date(double s) {
    return Clock::time_point(std::chrono::round<Clock::duration>(std::chrono::duration<double>(s)));
}

} // namespace

std::vector<core::CandidateAssetInfo>
DatabaseMulticam::multicamCandidateAssetInfo(const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<core::CandidateAssetInfo> out;
    access.forEachIdChunk(
                   "SELECT a.id, a.capture_date, a.duration_ms, t.tc_start_ms, t.tc_rate, t.reel, "
                   "t.camera_make, t.camera_model FROM assets a LEFT JOIN tech_metadata t ON "
                   "t.asset_id = a.id WHERE a.id IN (",
                   ")", {}, ids, Database::kChunkSize, [&](Statement& statement) {
                       if (statement.isNull(0)) return;
                       core::CandidateAssetInfo info;
                       info.assetID = statement.text(0);
                       if (const auto captured = statement.optionalReal(1))
                           info.captureDate = date(*captured);
                       info.durationSeconds =
                           statement.isNull(2) ? 0.0 : static_cast<double>(statement.int64(2)) / 1000.0;
                       info.tcStartMs = statement.optionalInt64(3);
                       info.tcRate = statement.optionalReal(4);
                       const auto reel = statement.optionalText(5);
                       const auto make = statement.optionalText(6);
                       const auto model = statement.optionalText(7);
                       info.deviceKey = core::DeviceIdentity::key(
                           make ? std::optional<std::string_view>(*make) : std::nullopt,
                           model ? std::optional<std::string_view>(*model) : std::nullopt,
                           reel ? std::optional<std::string_view>(*reel) : std::nullopt, info.assetID);
                       out.push_back(std::move(info));
                   });
    return out;
}

std::vector<core::CandidateGroup>
DatabaseMulticam::multicamCandidateGroups(const std::vector<std::string>& ids,
                                          double captureToleranceSeconds) {
    return core::MulticamGrouping::candidateGroups(multicamCandidateAssetInfo(ids), captureToleranceSeconds);
}

void DatabaseMulticam::upsertMulticamStack(const core::MulticamStack& stack) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Transaction transaction(access.connection("upsertMulticamStack"));
    {
        Statement row = access.prepare("INSERT INTO multicam_stacks (id, confidence, provenance, created_at, "
                                       "updated_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
                                       "confidence = excluded.confidence, provenance = excluded.provenance, "
                                       "updated_at = excluded.updated_at");
        row.bindText(1, stack.id);
        row.bindDouble(2, stack.confidence);
        row.bindText(3, core::toString(stack.provenance));
        row.bindDouble(4, seconds(stack.createdAt));
        row.bindDouble(5, seconds(stack.updatedAt));
        row.stepDone();
    }
    {
        Statement clear = access.prepare("DELETE FROM stack_members WHERE stack_id = ?");
        clear.bindText(1, stack.id);
        clear.stepDone();
    }
    Statement insert =
        access.prepare("INSERT INTO stack_members (stack_id, asset_id, content_key, offset_ms, "
                       "drift_ppm, confidence, tc_disagreement_ms, ai_verdict, ai_verdict_reason) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<core::AssetID> memberIDs;
    for (const auto& member : stack.members) {
        // The key decides what is written: a failed read ends the write (rolled back).
        const auto key = DatabaseContentKeys::contentKey(access, core::AssetID(member.assetID));
        insert.reset();
        insert.bindText(1, stack.id);
        insert.bindText(2, member.assetID);
        if (key)
            insert.bindText(3, *key);
        else
            insert.bindNull(3);
        insert.bindDouble(4, member.offsetMs);
        insert.bindDouble(5, member.driftPPM);
        insert.bindDouble(6, member.confidence);
        insert.bindOptionalDouble(7, member.tcDisagreementMs);
        if (member.aiVerdict)
            insert.bindText(8, core::toString(*member.aiVerdict));
        else
            insert.bindNull(8);
        if (member.aiVerdictReason)
            insert.bindText(9, *member.aiVerdictReason);
        else
            insert.bindNull(9);
        insert.stepDone();
        memberIDs.emplace_back(member.assetID);
    }
    transaction.commit();
    access.changed(TableGroup::media, std::move(memberIDs));
}

std::vector<core::MulticamStack::Member> DatabaseMulticam::stackMembers(Database::Access& access,
                                                                        const std::string& stackID) {
    Statement statement =
        access.prepare("SELECT asset_id, offset_ms, drift_ppm, confidence, tc_disagreement_ms, "
                       "ai_verdict, ai_verdict_reason FROM stack_members WHERE stack_id = ? "
                       "ORDER BY asset_id ASC");
    statement.bindText(1, stackID);
    std::vector<core::MulticamStack::Member> out;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        std::optional<core::MulticamSameMomentVerdict> verdict;
        if (const auto text = statement.optionalText(5))
            verdict = core::multicamSameMomentVerdictFromString(*text);
        out.emplace_back(statement.text(0), statement.real(1), statement.real(2), statement.real(3),
                         statement.optionalReal(4), verdict, statement.optionalText(6));
    }
    return out;
}

std::optional<core::MulticamStack> DatabaseMulticam::multicamStack(Database::Access& access,
                                                                   const std::string& id) {
    Statement statement = access.prepare(
        "SELECT confidence, provenance, created_at, updated_at FROM multicam_stacks WHERE id = ?");
    statement.bindText(1, id);
    if (!statement.step()) return std::nullopt;
    const auto provenance = core::multicamProvenanceFromString(statement.text(1))
                                .value_or(core::MulticamStack::Provenance::audio);
    return core::MulticamStack(id, stackMembers(access, id), statement.real(0), provenance,
                               date(statement.real(2)), date(statement.real(3)));
}

std::optional<core::MulticamStack> DatabaseMulticam::multicamStack(const std::string& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return multicamStack(access, id);
}

std::vector<core::MulticamStack> DatabaseMulticam::multicamStacks(Database::Access& access,
                                                                  const std::vector<std::string>& ids) {
    std::vector<core::MulticamStack> out;
    for (const auto& id : ids)
        if (auto stack = multicamStack(access, id)) out.push_back(std::move(*stack));
    return out;
}

std::vector<core::MulticamStack> DatabaseMulticam::multicamStacks(const std::string& containingAsset) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<std::string> ids;
    {
        Statement statement = access.prepare(
            "SELECT DISTINCT stack_id FROM stack_members WHERE asset_id = ? ORDER BY stack_id ASC");
        statement.bindText(1, containingAsset);
        while (statement.step())
            if (!statement.isNull(0)) ids.push_back(statement.text(0));
    }
    return multicamStacks(access, ids);
}

std::vector<core::MulticamStack> DatabaseMulticam::allMulticamStacks() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<std::string> ids;
    {
        Statement statement = access.prepare("SELECT id FROM multicam_stacks ORDER BY id ASC");
        while (statement.step())
            if (!statement.isNull(0)) ids.push_back(statement.text(0));
    }
    return multicamStacks(access, ids);
}

bool DatabaseMulticam::deleteMulticamStack(const std::string& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    Statement statement = access.prepare("DELETE FROM multicam_stacks WHERE id = ?");
    statement.bindText(1, id);
    statement.stepDone();
    const bool deleted = sqlite3_changes64(access.connection("deleteMulticamStack")) > 0;
    if (deleted) access.changed(TableGroup::media);
    return deleted;
}

} // namespace quillon::index
