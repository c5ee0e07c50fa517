// The clip's XMP sidecar built from the index and applied back to it; tag reads by source.
#include "index/tables/clips/DatabaseXMP.h"

#include "core/common/Text.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/palette/StandardProperty.h"
#include "core/time/UnixTime.h"
#include "index/db/IndexReadHealth.h"
#include "index/db/Transaction.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quillon::index {

namespace {

namespace SP = core::StandardProperty;
using sidecar::XMPDocument;

// A base-10 integer: an optional sign, then only digits, within the 64-bit range; spaces and tabs
// around it are ignored.
std::optional<std::int64_t> parseTake(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void sortUnique(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// The SQL of one IN list with `count` placeholders.
std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += i == 0 ? "?" : ", ?";
    return out;
}

// One of the document's optional inputs: a failed read is recorded under `site` and left out.
template <class F> auto degradedRead(std::string_view site, F&& body) -> decltype(body()) {
    return IndexReadHealth::shared().noting(site, std::forward<F>(body)).value_or(decltype(body()){});
}

constexpr std::string_view kApplyAuthoritativeSQL = "UPDATE assets SET\n"
                                                    "title = COALESCE(?, title),\n"
                                                    "rating = COALESCE(?, rating),\n"
                                                    "color_label = COALESCE(?, color_label),\n"
                                                    "preset_bundle = COALESCE(?, preset_bundle),\n"
                                                    "capture_device = COALESCE(?, capture_device),\n"
                                                    "capture_date = COALESCE(?, capture_date),\n"
                                                    "applied_xmp_at = ?,\n"
                                                    "review_flag = COALESCE(?, review_flag),\n"
                                                    "log_override = COALESCE(?, log_override)\n"
                                                    "WHERE id = ?";

constexpr std::string_view kApplyFillingSQL = "UPDATE assets SET\n"
                                              "title = COALESCE(title, ?),\n"
                                              "rating = COALESCE(rating, ?),\n"
                                              "color_label = COALESCE(color_label, ?),\n"
                                              "preset_bundle = COALESCE(preset_bundle, ?),\n"
                                              "capture_device = COALESCE(capture_device, ?),\n"
                                              "capture_date = COALESCE(capture_date, ?),\n"
                                              "applied_xmp_at = ?,\n"
                                              "review_flag = COALESCE(review_flag, ?),\n"
                                              "log_override = COALESCE(log_override, ?)\n"
                                              "WHERE id = ?";

} // namespace

// --- building the document --------------------------------------------------------------------------

std::optional<DatabaseXMP::CameraSlate> DatabaseXMP::cameraSlate(Database::Access& access,
                                                                 const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT scene, shot, take FROM video_exposure WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return std::nullopt;
    return CameraSlate{statement.optionalText(0), statement.optionalText(1), statement.optionalText(2)};
}

void DatabaseXMP::applyStandardLogFields(Database::Access& access, const core::AssetID& assetID,
                                         XMPDocument& document) {
    const auto fields = degradedRead("sidecarSync.logFields",
                                     [&] { return DatabaseLogFields::fetchLogFields(access, assetID); });
    const auto& properties = core::DefaultLogSelectorProfiles::standardPropertyByFieldKey();
    std::vector<std::string> extraSubjects;
    // Ascending key order, so two fields of one property always resolve the same way.
    for (const auto& [key, field] : fields) {
        if (field.deleted) continue;
        const auto property = properties.find(key);
        if (property == properties.end()) continue;
        std::vector<std::string> values;
        for (const auto& value : field.value.asStrings())
            if (auto text = core::text::trimmed(value); !text.empty()) values.push_back(std::move(text));
        if (values.empty()) continue;
        const std::string_view name = property->second;
        if (name == SP::shotSize)
            document.shotSize = values.front();
        else if (name == SP::cameraAngle)
            document.cameraAngle = values.front();
        else if (name == SP::logComment)
            document.logComment = values.front();
        else if (name == SP::shotLocation)
            document.shotLocation = values.front();
        else if (name == SP::cameraLabel)
            document.cameraLabel = values.front();
        else if (name == SP::scene)
            document.scene = values.front();
        else if (name == SP::shotName)
            document.shotName = values.front();
        else if (name == SP::shotNumber)
            document.shotNumber = values.front();
        else if (name == SP::cameraMove) {
            std::string joined;
            for (const auto& value : values) {
                if (!joined.empty()) joined += SP::cameraMoveJoiner;
                joined += value;
            }
            document.cameraMove = std::move(joined);
        } else if (name == SP::takeNumber) {
            if (const auto take = parseTake(values.front())) document.takeNumber = take;
        } else if (name == SP::subject) {
            extraSubjects.insert(extraSubjects.end(), values.begin(), values.end());
        }
    }
    if (extraSubjects.empty()) return;
    document.subjects.insert(document.subjects.end(), extraSubjects.begin(), extraSubjects.end());
    sortUnique(document.subjects);
}

XMPDocument DatabaseXMP::buildXMP(Database::Access& access, const core::AssetID& assetID) {
    XMPDocument document;
    std::optional<double> fps;
    {
        Statement row =
            access.prepare("SELECT title, notes, rating, color_label, preset_bundle, capture_device, "
                           "capture_date, review_flag, fps, log_override FROM assets WHERE id = ?");
        row.bindText(1, assetID.rawValue());
        if (!row.step()) return document;
        document.title = row.optionalText(0);
        document.description = row.optionalText(1);
        document.rating = row.optionalInt64(2);
        document.colorLabel = row.optionalText(3);
        document.presetBundle = row.optionalText(4);
        document.captureDevice = row.optionalText(5);
        if (const auto date = row.optionalReal(6)) document.captureDate = core::unixTime(*date);
        if (const auto flag = row.optionalInt64(7); flag && *flag != 0) {
            document.reviewFlag = flag;
            if (*flag == 1) document.good = true;
        }
        fps = row.optionalReal(8);
        if (auto logOverride = row.optionalText(9); logOverride && !logOverride->empty())
            document.logOverride = std::move(logOverride);
    }

    const auto markers =
        degradedRead("sidecarSync.markers", [&] { return DatabaseMarkers::fetchMarkers(access, assetID); });
    const auto segments = degradedRead("sidecarSync.segments",
                                       [&] { return DatabaseSegments::fetchSegments(access, assetID); });
    for (const auto& marker : markers)
        if (!marker.deleted) document.markers.push_back(marker.exportMarker());
    for (const auto& segment : segments)
        if (!segment.deleted) document.markers.push_back(segment.exportMarker());
    if (!document.markers.empty()) {
        std::stable_sort(document.markers.begin(), document.markers.end(), [](const auto& a, const auto& b) {
            return a.tMs != b.tMs ? a.tMs < b.tMs : a.id < b.id;
        });
        document.markerTimebase = core::MarkerTime::timebase(fps);
    }

    // Tags that cannot be read are left out without a record.
    try {
        document.subjects =
            tagsRaw(access, assetID,
                    {TagSource::xmp, TagSource::user, TagSource::ai, TagSource::log, TagSource::subject});
    } catch (const DatabaseError&) {
        document.subjects.clear();
    }
    sortUnique(document.subjects);

    if (const auto slate = cameraSlate(access, assetID)) {
        if (slate->scene && !slate->scene->empty()) document.scene = slate->scene;
        if (slate->shot && !slate->shot->empty()) document.shotName = slate->shot;
        if (slate->take) document.takeNumber = parseTake(*slate->take);
    }
    applyStandardLogFields(access, assetID, document);
    return document;
}

XMPDocument DatabaseXMP::buildXMP(const core::AssetID& assetID) {
    Database::Access access(database_);
    access.connection("buildXMP");
    return buildXMP(access, assetID);
}

// --- applying a document ----------------------------------------------------------------------------

bool DatabaseXMP::hasTags(Database::Access& access, const core::AssetID& assetID, TagSource source) {
    Statement statement = access.prepare("SELECT 1 FROM tags WHERE asset_id = ? AND source = ? LIMIT 1");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, toString(source));
    return statement.step();
}

void DatabaseXMP::applyXMP(Database::Access& access, const XMPDocument& document,
                           const core::AssetID& assetID, TagSource source, bool userScalarsAuthoritative) {
    access.connection("applyXMP");
    {
        Statement update =
            access.prepare(userScalarsAuthoritative ? kApplyAuthoritativeSQL : kApplyFillingSQL);
        update.bindOptionalText(1, document.title);
        update.bindOptionalInt64(2, document.rating);
        update.bindOptionalText(3, document.colorLabel);
        update.bindOptionalText(4, document.presetBundle);
        update.bindOptionalText(5, document.captureDevice);
        update.bindOptionalDouble(
            6, document.captureDate ? std::optional(core::unixSeconds(*document.captureDate)) : std::nullopt);
        update.bindDouble(7, core::unixSeconds());
        update.bindOptionalInt64(8, document.reviewFlag && *document.reviewFlag != 0 ? document.reviewFlag
                                                                                     : std::nullopt);
        update.bindOptionalText(9, document.logOverride);
        update.bindText(10, assetID.rawValue());
        update.stepDone();
    }
    const bool sourceHasTags = hasTags(access, assetID, source);
    // An empty list never clears keywords; a document that does not win only seeds a clip without any.
    if (document.subjects.empty() || (!userScalarsAuthoritative && sourceHasTags)) return;
    if (sourceHasTags) {
        Statement remove = access.prepare("DELETE FROM tags WHERE asset_id = ? AND source = ?");
        remove.bindText(1, assetID.rawValue());
        remove.bindText(2, toString(source));
        remove.stepDone();
    }
    Statement insert =
        access.prepare("INSERT OR IGNORE INTO tags (asset_id, tag, source, applied_at) VALUES (?, ?, ?, ?)");
    const double appliedAt = core::unixSeconds();
    for (const auto& subject : document.subjects) {
        insert.reset();
        insert.bindText(1, assetID.rawValue());
        insert.bindText(2, subject);
        insert.bindText(3, toString(source));
        insert.bindDouble(4, appliedAt);
        insert.stepDone();
    }
}

void DatabaseXMP::applyXMP(const XMPDocument& document, const core::AssetID& assetID, TagSource source,
                           bool userScalarsAuthoritative) {
    Database::Access access(database_);
    Transaction transaction = access.begin("applyXMP");
    applyXMP(access, document, assetID, source, userScalarsAuthoritative);
    transaction.commit();
    access.changed(TableGroup::clips, {assetID});
    access.changed(TableGroup::logging, {assetID});
}

// --- tag reads --------------------------------------------------------------------------------------

std::vector<std::string> DatabaseXMP::tagsRaw(Database::Access& access, const core::AssetID& assetID,
                                              const std::vector<TagSource>& sources) {
    if (sources.empty()) return {};
    Statement statement = access.prepare("SELECT DISTINCT tag FROM tags WHERE asset_id = ? AND source IN (" +
                                         placeholders(sources.size()) + ") ORDER BY tag");
    statement.bindText(1, assetID.rawValue());
    for (std::size_t i = 0; i < sources.size(); ++i)
        statement.bindText(static_cast<int>(i) + 2, toString(sources[i]));
    std::vector<std::string> out;
    while (statement.step())
        if (!statement.isNull(0)) out.push_back(statement.text(0));
    return out;
}

std::vector<std::string> DatabaseXMP::tagsRaw(const core::AssetID& assetID,
                                              const std::vector<TagSource>& sources) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    try {
        return tagsRaw(access, assetID, sources);
    } catch (const DatabaseError&) {
        return {};
    }
}

std::unordered_map<core::AssetID, std::vector<std::string>>
DatabaseXMP::allTagsByAsset(const std::optional<std::vector<TagSource>>& sources) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    const bool filtered = sources && !sources->empty();
    std::string sql = "SELECT DISTINCT asset_id, tag FROM tags";
    if (filtered) sql += " WHERE source IN (" + placeholders(sources->size()) + ")";
    sql += " ORDER BY asset_id, tag";
    Statement statement = access.prepare(sql);
    if (filtered)
        for (std::size_t i = 0; i < sources->size(); ++i)
            statement.bindText(static_cast<int>(i) + 1, toString((*sources)[i]));
    std::unordered_map<core::AssetID, std::vector<std::string>> out;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1)) continue;
        out[core::AssetID(statement.text(0))].push_back(statement.text(1));
    }
    return out;
}

} // namespace quillon::index
