// Native provenance: who last set each native field of a clip, kept newest-wins per (clip, field).
#include "index/Database.h"

#include "index/IndexReadHealth.h"

#include <sqlite3.h>

#include <array>
#include <utility>

namespace quillon::index {
namespace {

constexpr std::array<std::pair<Database::NativeTarget, std::string_view>, 5> kTargetTexts{{
    {Database::NativeTarget::reviewFlag, "review_flag"},
    {Database::NativeTarget::rating, "rating"},
    {Database::NativeTarget::colorLabel, "color_label"},
    {Database::NativeTarget::notes, "notes"},
    {Database::NativeTarget::tags, "tags"},
}};

} // namespace

std::string_view Database::nativeTargetText(NativeTarget target) {
    for (const auto& [value, text] : kTargetTexts)
        if (value == target) return text;
    return {};
}

std::optional<Database::NativeTarget> Database::nativeTargetFromString(std::string_view raw) {
    for (const auto& [value, text] : kTargetTexts)
        if (text == raw) return value;
    return std::nullopt;
}

std::optional<Database::NativeTarget> Database::nativeTargetFrom(core::FieldTarget target) {
    switch (target) {
    case core::FieldTarget::reviewFlag:
        return NativeTarget::reviewFlag;
    case core::FieldTarget::rating:
        return NativeTarget::rating;
    case core::FieldTarget::colorLabel:
        return NativeTarget::colorLabel;
    case core::FieldTarget::note:
        return NativeTarget::notes;
    case core::FieldTarget::tags:
        return NativeTarget::tags;
    case core::FieldTarget::logField:
        break;
    }
    return std::nullopt;
}

void Database::writeNativeProvenanceLocked(sqlite3* db, std::string_view target, sidecar::LogSource source,
                                           bool confirmed, double at, const core::AssetID& assetID) {
    Statement statement = prepare(
        db, "INSERT INTO native_provenance (asset_id, target, source, confirmed, updated_at) "
            "VALUES (?, ?, ?, ?, ?) ON CONFLICT(asset_id, target) DO UPDATE SET source = excluded.source, "
            "confirmed = excluded.confirmed, updated_at = excluded.updated_at "
            "WHERE excluded.updated_at >= native_provenance.updated_at");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, target);
    statement.bindText(3, source == sidecar::LogSource::ai ? "ai" : "user");
    statement.bindInt64(4, confirmed ? 1 : 0);
    statement.bindDouble(5, at);
    statement.stepDone();
}

void Database::recordNativeProvenance(NativeTarget target, sidecar::LogSource source, bool confirmed,
                                      core::UnixTime at, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    writeNativeProvenanceLocked(handle_.get(), nativeTargetText(target), source, confirmed,
                                core::unixSeconds(at), assetID);
}

void Database::readNativeProvenanceLocked(sqlite3* db, const core::AssetID& assetID,
                                          std::map<std::string, sidecar::FieldProvenance>& into) {
    Statement statement = prepare(db, "SELECT target, source, confirmed, updated_at FROM native_provenance "
                                      "WHERE asset_id = ? ORDER BY target");
    statement.bindText(1, assetID.rawValue());
    while (statement.step()) {
        const auto target = statement.optionalText(0);
        if (!target) continue;
        sidecar::FieldProvenance provenance;
        provenance.source = statement.optionalText(1) == std::optional<std::string>("ai")
                                ? sidecar::LogSource::ai
                                : sidecar::LogSource::user;
        provenance.confirmed = statement.int64(2) != 0;
        provenance.updatedAt = core::unixTime(statement.real(3));
        into.insert_or_assign(*target, provenance);
    }
}

std::map<std::string, sidecar::FieldProvenance> Database::nativeProvenance(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    std::map<std::string, sidecar::FieldProvenance> out;
    IndexReadHealth::shared().noting("nativeProvenance.forAsset",
                                     [&] { readNativeProvenanceLocked(handle_.get(), assetID, out); });
    return out;
}

void Database::applyNativeProvenanceLocked(sqlite3* db,
                                           const std::map<std::string, sidecar::FieldProvenance>& provenance,
                                           const core::AssetID& assetID) noexcept {
    for (const auto& [key, entry] : provenance) {
        const auto target = nativeTargetFromString(key);
        if (!target) continue;
        try {
            writeNativeProvenanceLocked(db, nativeTargetText(*target), entry.source, entry.confirmed,
                                        core::unixSeconds(entry.updatedAt), assetID);
        } catch (const std::exception&) {
            // This entry is given up; the others still apply.
        }
    }
}

void Database::applyNativeProvenance(const std::map<std::string, sidecar::FieldProvenance>& provenance,
                                     const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    applyNativeProvenanceLocked(handle_.get(), provenance, assetID);
}

} // namespace quillon::index
