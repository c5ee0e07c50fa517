// Native provenance: who last set each native field of a clip, kept newest-wins per (clip, field).
#include "index/tables/logging/DatabaseNativeProvenance.h"

#include "index/db/IndexReadHealth.h"

#include <sqlite3.h>

#include <array>
#include <utility>

namespace quillon::index {
namespace {

constexpr std::array<std::pair<DatabaseNativeProvenance::NativeTarget, std::string_view>, 5> kTargetTexts{{
    {DatabaseNativeProvenance::NativeTarget::reviewFlag, "review_flag"},
    {DatabaseNativeProvenance::NativeTarget::rating, "rating"},
    {DatabaseNativeProvenance::NativeTarget::colorLabel, "color_label"},
    {DatabaseNativeProvenance::NativeTarget::notes, "notes"},
    {DatabaseNativeProvenance::NativeTarget::tags, "tags"},
}};

} // namespace

std::string_view DatabaseNativeProvenance::nativeTargetText(NativeTarget target) {
    for (const auto& [value, text] : kTargetTexts)
        if (value == target) return text;
    return {};
}

std::optional<DatabaseNativeProvenance::NativeTarget>
DatabaseNativeProvenance::nativeTargetFromString(std::string_view raw) {
    for (const auto& [value, text] : kTargetTexts)
        if (text == raw) return value;
    return std::nullopt;
}

std::optional<DatabaseNativeProvenance::NativeTarget>
DatabaseNativeProvenance::nativeTargetFrom(core::FieldTarget target) {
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

void DatabaseNativeProvenance::writeNativeProvenance(Database::Access& access, std::string_view target,
                                                     sidecar::LogSource source, bool confirmed, double at,
                                                     const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "INSERT INTO native_provenance (asset_id, target, source, confirmed, updated_at) "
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

void DatabaseNativeProvenance::recordNativeProvenance(NativeTarget target, sidecar::LogSource source,
                                                      bool confirmed, core::UnixTime at,
                                                      const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    writeNativeProvenance(access, nativeTargetText(target), source, confirmed, core::unixSeconds(at),
                          assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeProvenance::readNativeProvenance(Database::Access& access, const core::AssetID& assetID,
                                                    std::map<std::string, sidecar::FieldProvenance>& into) {
    Statement statement =
        access.prepare("SELECT target, source, confirmed, updated_at FROM native_provenance "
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

std::map<std::string, sidecar::FieldProvenance>
DatabaseNativeProvenance::nativeProvenance(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::map<std::string, sidecar::FieldProvenance> out;
    IndexReadHealth::shared().noting("nativeProvenance.forAsset",
                                     [&] { readNativeProvenance(access, assetID, out); });
    return out;
}

void DatabaseNativeProvenance::applyNativeProvenance(
    Database::Access& access, const std::map<std::string, sidecar::FieldProvenance>& provenance,
    const core::AssetID& assetID) noexcept {
    for (const auto& [key, entry] : provenance) {
        const auto target = nativeTargetFromString(key);
        if (!target) continue;
        try {
            writeNativeProvenance(access, nativeTargetText(*target), entry.source, entry.confirmed,
                                  core::unixSeconds(entry.updatedAt), assetID);
        } catch (const std::exception&) {
            // This entry is given up; the others still apply.
        }
    }
}

void DatabaseNativeProvenance::applyNativeProvenance(
    const std::map<std::string, sidecar::FieldProvenance>& provenance, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen() || provenance.empty()) return;
    applyNativeProvenance(access, provenance, assetID);
    access.changed(TableGroup::logging, {assetID});
}

} // namespace quillon::index
