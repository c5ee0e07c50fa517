// A JSON sidecar document written into the clip's index rows.
#include "index/tables/clips/DatabaseQuillJSON.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "identity/VirtualClipID.h"
#include "index/db/Transaction.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/clips/DatabaseDerivationEdges.h"
#include "index/tables/library/DatabaseBinItems.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeProvenance.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/format/VectorMath.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace quillon::index {

// The `assets` columns the apply writes one at a time. Each maps to constant statements below: no
// column name is ever built from run-time text.
enum class DatabaseQuillJSON::SidecarColumn {
    rating,
    colorLabel,
    reviewFlag,
    title,
    notes,
    logOverride,
    reframe,
    ratingClock,
    colorLabelClock,
    reviewFlagClock,
    titleClock,
    notesClock,
    tagsClock
};

namespace {

using sidecar::QuillJSON;

struct ColumnSQL {
    std::string_view isNull; // one row, column 0 the value
    std::string_view set;    // ?1 value, ?2 id
};

// In the order of SidecarColumn.
constexpr ColumnSQL kColumnSQL[] = {
    {"SELECT rating FROM assets WHERE id = ?", "UPDATE assets SET rating = ?1 WHERE id = ?2"},
    {"SELECT color_label FROM assets WHERE id = ?", "UPDATE assets SET color_label = ?1 WHERE id = ?2"},
    {"SELECT review_flag FROM assets WHERE id = ?", "UPDATE assets SET review_flag = ?1 WHERE id = ?2"},
    {"SELECT title FROM assets WHERE id = ?", "UPDATE assets SET title = ?1 WHERE id = ?2"},
    {"SELECT notes FROM assets WHERE id = ?", "UPDATE assets SET notes = ?1 WHERE id = ?2"},
    {"SELECT log_override FROM assets WHERE id = ?", "UPDATE assets SET log_override = ?1 WHERE id = ?2"},
    {"SELECT reframe FROM assets WHERE id = ?", "UPDATE assets SET reframe = ?1 WHERE id = ?2"},
    {"SELECT rating_clock FROM assets WHERE id = ?", "UPDATE assets SET rating_clock = ?1 WHERE id = ?2"},
    {"SELECT color_label_clock FROM assets WHERE id = ?",
     "UPDATE assets SET color_label_clock = ?1 WHERE id = ?2"},
    {"SELECT review_flag_clock FROM assets WHERE id = ?",
     "UPDATE assets SET review_flag_clock = ?1 WHERE id = ?2"},
    {"SELECT title_clock FROM assets WHERE id = ?", "UPDATE assets SET title_clock = ?1 WHERE id = ?2"},
    {"SELECT notes_clock FROM assets WHERE id = ?", "UPDATE assets SET notes_clock = ?1 WHERE id = ?2"},
    {"SELECT tags_clock FROM assets WHERE id = ?", "UPDATE assets SET tags_clock = ?1 WHERE id = ?2"},
};

ColumnSQL columnSQL(std::size_t column) {
    return kColumnSQL[column];
}

// Lines of a screen text: split at every line break, trimmed, empty ones dropped.
std::vector<std::string> screenTextLines(const std::string& text) {
    static constexpr std::array<std::string_view, 3> kWideBreaks{"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        std::string line = core::text::trimmed(current);
        if (!line.empty()) lines.push_back(std::move(line));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            flush();
            ++i;
            continue;
        }
        const std::string_view rest = std::string_view(text).substr(i);
        const auto wide = std::find_if(kWideBreaks.begin(), kWideBreaks.end(),
                                       [&](std::string_view brk) { return rest.starts_with(brk); });
        if (wide != kWideBreaks.end()) {
            flush();
            i += wide->size();
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return lines;
}

// Sidecar span tokens split into the stored sources text (detector sources, distinct, in source order,
// comma-joined) and the establishment source (the first in source order; empty for none).
std::pair<std::string, std::string> splitSpanTokens(const std::vector<std::string>& tokens) {
    static constexpr std::array<std::string_view, 4> kDetectors{"face", "jersey", "grounded_region",
                                                                "scan_hit"};
    static constexpr std::array<std::string_view, 7> kEstablishment{
        "user_confirmed", "observed", "bisected", "attested", "inferred", "shot_filled", "stride_padded"};
    auto has = [&](std::string_view token) {
        return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
    };
    std::string sources;
    for (const auto detector : kDetectors) {
        if (!has(detector)) continue;
        if (!sources.empty()) sources += ',';
        sources += detector;
    }
    for (const auto established : kEstablishment)
        if (has(established)) return {sources, std::string(established)};
    return {sources, std::string()};
}

} // namespace

// --- column helpers ---------------------------------------------------------------------------------

bool DatabaseQuillJSON::assetColumnIsNull(Database::Access& access, SidecarColumn column,
                                          const core::AssetID& assetID) {
    // The answer decides a write: a failed read throws (the apply rolls back).
    Statement statement = access.prepare(columnSQL(static_cast<std::size_t>(column)).isNull);
    statement.bindText(1, assetID.rawValue());
    return !statement.step() || statement.isNull(0);
}

void DatabaseQuillJSON::setAssetScalar(Database::Access& access, SidecarColumn column, std::int64_t value,
                                       const core::AssetID& assetID) {
    Statement statement = access.prepare(columnSQL(static_cast<std::size_t>(column)).set);
    statement.bindInt64(1, value);
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
}

void DatabaseQuillJSON::setAssetScalar(Database::Access& access, SidecarColumn column,
                                       const std::string& value, const core::AssetID& assetID) {
    Statement statement = access.prepare(columnSQL(static_cast<std::size_t>(column)).set);
    statement.bindText(1, value);
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
}

void DatabaseQuillJSON::clearAssetScalar(Database::Access& access, SidecarColumn column,
                                         const core::AssetID& assetID) {
    Statement statement = access.prepare(columnSQL(static_cast<std::size_t>(column)).set);
    statement.bindNull(1);
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
}

void DatabaseQuillJSON::setAssetClock(Database::Access& access, SidecarColumn column, double clock,
                                      const core::AssetID& assetID) {
    Statement statement = access.prepare(columnSQL(static_cast<std::size_t>(column)).set);
    statement.bindDouble(1, clock);
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
}

// --- media block and content key --------------------------------------------------------------------

void DatabaseQuillJSON::applySidecarMedia(Database::Access& access, const sidecar::MediaBlock& media,
                                          const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "UPDATE assets SET width = COALESCE(?1, width), height = COALESCE(?2, height), "
        "duration_ms = COALESCE(?3, duration_ms), fps = COALESCE(?4, fps), codec = COALESCE(?5, codec), "
        "color_space = COALESCE(?6, color_space), log_format = COALESCE(?7, log_format), "
        "hash_xxh3 = COALESCE(?8, hash_xxh3) WHERE id = ?9");
    statement.bindOptionalInt64(1, media.width);
    statement.bindOptionalInt64(2, media.height);
    statement.bindOptionalInt64(3, media.durationMs);
    statement.bindOptionalDouble(4, media.fps);
    statement.bindOptionalText(5, media.codec);
    statement.bindOptionalText(6, media.colorSpace);
    statement.bindOptionalText(7, media.logFormat);
    statement.bindOptionalText(8, media.hashXXH3);
    statement.bindText(9, assetID.rawValue());
    statement.stepDone();
}

void DatabaseQuillJSON::fillContentKeyIfIdentityMatches(Database::Access& access,
                                                        const sidecar::QuillJSON& document,
                                                        const core::AssetID& assetID) {
    const sidecar::MediaBlock& media = document.media;
    if (identity::VirtualClipID::isVirtual(assetID.rawValue())) return;
    if (!media.contentKey || media.contentKey->empty() || !media.sizeBytes || !media.modifiedAt) return;

    std::string url;
    std::int64_t size = 0;
    double mtime = 0;
    std::optional<std::string> stored;
    {
        std::optional<Statement> statement;
        try {
            statement.emplace(
                access.prepare("SELECT url, size, modified_at, content_key FROM assets WHERE id = ?"));
        } catch (const DatabaseError&) {
            return; // cannot be verified: the key is not adopted
        }
        statement->bindText(1, assetID.rawValue());
        if (!statement->step() || statement->isNull(0)) return;
        url = statement->text(0);
        size = statement->int64(1);
        mtime = statement->real(2);
        stored = statement->optionalText(3);
    }
    if (size != *media.sizeBytes || !(std::fabs(mtime - *media.modifiedAt) <= 1.0)) return;
    if (stored) {
        if (*stored != *media.contentKey) return;
    } else {
        Statement update =
            access.prepare("UPDATE assets SET content_key = ? WHERE id = ? AND content_key IS NULL");
        update.bindText(1, *media.contentKey);
        update.bindText(2, assetID.rawValue());
        update.stepDone();
    }
    try {
        Statement cache =
            access.prepare("INSERT OR REPLACE INTO content_key_cache (path, size, mtime, content_key) "
                           "VALUES (?, ?, ?, ?)");
        cache.bindText(1, url);
        cache.bindInt64(2, size);
        cache.bindDouble(3, mtime);
        cache.bindText(4, *media.contentKey);
        cache.stepDone();
    } catch (const DatabaseError&) {
        // The cache is a shortcut; the adopted key stands without it.
    }
}

// --- AI rows ----------------------------------------------------------------------------------------

void DatabaseQuillJSON::upsertEmbedding(Database::Access& access, const core::AssetID& assetID,
                                        std::string_view kind, std::int64_t tMs, const std::string& model,
                                        const std::vector<float>& vector) {
    const std::vector<std::uint8_t> blob = sidecar::VectorMath::encode(vector);
    Statement statement = access.prepare(
        "INSERT INTO embeddings (asset_id, kind, t_ms, model, dim, vector) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(asset_id, kind, t_ms) DO UPDATE SET model = excluded.model, dim = excluded.dim, "
        "vector = excluded.vector");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, kind);
    statement.bindInt64(3, tMs);
    statement.bindText(4, model);
    statement.bindInt64(5, static_cast<std::int64_t>(vector.size()));
    const int code =
        sqlite3_bind_blob(statement.get(), 6, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) throw DatabaseError::bindFailed(code, "blob");
    statement.stepDone();
}

void DatabaseQuillJSON::insertTags(Database::Access& access, const core::AssetID& assetID,
                                   const std::vector<std::string>& tags, std::string_view source) {
    Statement statement =
        access.prepare("INSERT OR IGNORE INTO tags (asset_id, tag, source, applied_at) VALUES (?, ?, ?, ?)");
    const double appliedAt = access.database().nowSeconds();
    for (const auto& tag : tags) {
        statement.reset();
        statement.bindText(1, assetID.rawValue());
        statement.bindText(2, tag);
        statement.bindText(3, source);
        statement.bindDouble(4, appliedAt);
        statement.stepDone();
    }
}

void DatabaseQuillJSON::insertFace(Database::Access& access, const core::AssetID& assetID,
                                   const sidecar::FaceObservation& face) {
    std::array<double, 4> box{};
    for (std::size_t i = 0; i < box.size() && i < face.bbox.size(); ++i)
        box[i] = face.bbox[i];
    Statement statement =
        access.prepare("INSERT INTO faces (asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, "
                       "confidence) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, face.clusterId);
    statement.bindInt64(3, face.tMs);
    for (int i = 0; i < 4; ++i)
        statement.bindDouble(4 + i, box[static_cast<std::size_t>(i)]);
    statement.bindDouble(8, face.confidence);
    statement.stepDone();
}

void DatabaseQuillJSON::applyScreenText(Database::Access& access, const core::AssetID& assetID,
                                        const sidecar::ScreenTextObservation& screenText) {
    const std::vector<std::string> lines = screenTextLines(screenText.text);
    if (lines.empty()) return;
    const std::int64_t tier = std::clamp<std::int64_t>(screenText.tier, 0, 2);
    const std::int64_t floor = tier == 2 ? 2 : 0;
    const double updatedAt = core::unixSeconds(screenText.updatedAt);
    {
        Statement newest = access.prepare(
            "SELECT MAX(detected_at), MAX(tier) FROM ocr_text WHERE asset_id = ? AND tier >= ?");
        newest.bindText(1, assetID.rawValue());
        newest.bindInt64(2, floor);
        if (newest.step()) {
            if (!newest.isNull(1) && newest.int64(1) > tier) return;
            if (!newest.isNull(0) && newest.real(0) >= updatedAt) return;
        }
    }
    Statement remove = access.prepare("DELETE FROM ocr_text WHERE asset_id = ? AND tier >= ? AND tier <= ?");
    remove.bindText(1, assetID.rawValue());
    remove.bindInt64(2, floor);
    remove.bindInt64(3, tier);
    remove.stepDone();

    Statement insert =
        access.prepare("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at, "
                       "tier, engine) VALUES (?, 0, ?, 1.0, 1, ?, ?, ?)");
    std::set<std::string> seen;
    for (const auto& line : lines) {
        if (!seen.insert(core::text::lowercased(line)).second) continue;
        insert.reset();
        insert.bindText(1, assetID.rawValue());
        insert.bindText(2, line);
        insert.bindDouble(3, updatedAt);
        insert.bindInt64(4, tier);
        insert.bindOptionalText(5, screenText.engine);
        insert.stepDone();
    }
}

void DatabaseQuillJSON::insertFraming(Database::Access& access, const core::AssetID& assetID,
                                      const sidecar::FramingObservation& framing, double now) {
    Statement statement =
        access.prepare("INSERT OR REPLACE INTO frame_analysis (asset_id, framing, in_motion, body_count, "
                       "median_body_area, detected_at) VALUES (?, ?, ?, ?, ?, ?)");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, framing.framing);
    statement.bindInt64(3, framing.inMotion ? 1 : 0);
    statement.bindInt64(4, framing.bodyCount);
    statement.bindDouble(5, framing.medianBodyArea);
    statement.bindDouble(6, now);
    statement.stepDone();
}

void DatabaseQuillJSON::fillAestheticsIfEmpty(Database::Access& access, double score, bool isUtility,
                                              const core::AssetID& assetID) {
    Statement statement = access.prepare("UPDATE assets SET aesthetic_score = ?, aesthetic_is_utility = ? "
                                         "WHERE id = ? AND aesthetic_score IS NULL");
    statement.bindDouble(1, score);
    statement.bindInt64(2, isUtility ? 1 : 0);
    statement.bindText(3, assetID.rawValue());
    statement.stepDone();
}

void DatabaseQuillJSON::applySidecarAIBlock(Database::Access& access, const sidecar::AIBlock& ai,
                                            const core::AssetID& assetID, bool additive) {
    const std::string& id = assetID.rawValue();
    auto run = [&](std::string_view sql) {
        Statement statement = access.prepare(sql);
        statement.bindText(1, id);
        statement.stepDone();
    };
    std::string model = "unknown";
    if (ai.aiProviderSummary)
        if (const auto found = ai.aiProviderSummary->find("embeddings"); found != ai.aiProviderSummary->end())
            model = found->second;
    const double now = access.database().nowSeconds();

    if (ai.imageEmbeddingGlobal) {
        if (additive) run("DELETE FROM embeddings WHERE asset_id = ? AND kind = 'global'");
        if (const auto vector = sidecar::VectorMath::decodeBase64(*ai.imageEmbeddingGlobal); !vector.empty())
            upsertEmbedding(access, assetID, "global", 0, model, vector);
    }
    if (ai.sceneEmbeddings) {
        if (additive) {
            run("DELETE FROM embeddings WHERE asset_id = ? AND kind = 'scene'");
            run("DELETE FROM tags WHERE asset_id = ? AND source = 'ai'");
        }
        std::set<std::string> tags; // byte order
        for (const auto& scene : *ai.sceneEmbeddings) {
            if (const auto vector = sidecar::VectorMath::decodeBase64(scene.embedding); !vector.empty())
                upsertEmbedding(access, assetID, "scene", scene.tMs, model, vector);
            if (scene.autoTags) tags.insert(scene.autoTags->begin(), scene.autoTags->end());
        }
        if (!tags.empty()) insertTags(access, assetID, {tags.begin(), tags.end()}, "ai");
    }
    if (ai.autoTags) {
        if (additive) run("DELETE FROM tags WHERE asset_id = ? AND source = 'ai'");
        if (!ai.autoTags->empty()) insertTags(access, assetID, *ai.autoTags, "ai");
    }
    if (ai.faces) {
        if (additive) run("DELETE FROM faces WHERE asset_id = ?");
        for (const auto& face : *ai.faces)
            insertFace(access, assetID, face);
    }
    if (ai.transcript) {
        if (additive) run("DELETE FROM transcripts WHERE asset_id = ?");
        Statement insert =
            access.prepare("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) "
                           "VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& segment : ai.transcript->segments) {
            insert.reset();
            insert.bindText(1, id);
            insert.bindText(2, ai.transcript->language);
            insert.bindText(3, ai.transcript->model);
            insert.bindInt64(4, segment.startMs);
            insert.bindInt64(5, segment.endMs);
            insert.bindText(6, segment.text);
            insert.stepDone();
        }
    }
    if (ai.ocr) {
        run("DELETE FROM ocr_text WHERE asset_id = ? AND tier <= 1");
        Statement insert = access.prepare(
            "INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at) "
            "VALUES (?, ?, ?, ?, 1, ?)");
        for (const auto& line : *ai.ocr) {
            insert.reset();
            insert.bindText(1, id);
            insert.bindInt64(2, line.tMs);
            insert.bindText(3, line.text);
            insert.bindDouble(4, line.confidence.value_or(1.0));
            insert.bindDouble(5, now);
            insert.stepDone();
        }
    }
    if (ai.screenText) applyScreenText(access, assetID, *ai.screenText);
    if (ai.framing) insertFraming(access, assetID, *ai.framing, now);
    if (ai.numbers) {
        run("DELETE FROM numbered_subjects WHERE asset_id = ?");
        Statement insert =
            access.prepare("INSERT OR REPLACE INTO numbered_subjects (asset_id, number, confidence, "
                           "frames_seen, detected_at) VALUES (?, ?, ?, 1, ?)");
        for (const auto& number : *ai.numbers) {
            insert.reset();
            insert.bindText(1, id);
            insert.bindInt64(2, number.number);
            insert.bindDouble(3, number.confidence.value_or(1.0));
            insert.bindDouble(4, now);
            insert.stepDone();
        }
    }
    if (ai.aesthetics) fillAestheticsIfEmpty(access, ai.aesthetics->score, ai.aesthetics->isUtility, assetID);
    if (ai.reasoning) DatabaseReasoning::fillReasoningIfEmptyOrOlder(access, *ai.reasoning, assetID);
}

// --- user rows --------------------------------------------------------------------------------------

void DatabaseQuillJSON::applyDerivationEdges(Database::Access& access,
                                             const std::vector<sidecar::DerivationEdge>& edges,
                                             bool authoritative) {
    for (const auto& edge : edges) {
        // The stored clock decides the write, so a failed lookup throws rather than guessing.
        std::optional<double> stored;
        {
            Statement lookup = access.prepare("SELECT updated_at FROM derivation_edges WHERE id = ?");
            lookup.bindText(1, edge.id);
            if (lookup.step()) stored = lookup.real(0);
        }
        if (stored && (!authoritative || *stored > core::unixSeconds(edge.updatedAt))) continue;
        DatabaseDerivationEdges::writeDerivationEdge(access, edge, true);
    }
}

void DatabaseQuillJSON::seedConfirmedSubjectSpans(Database::Access& access, const core::AssetID& assetID,
                                                  const std::vector<sidecar::ClipProjectRef>& projects,
                                                  double now) {
    for (const auto& project : projects) {
        if (project.deleted) continue;
        for (const auto& subject : project.subjects) {
            if (subject.confirmed != 1 || !subject.spans) continue;
            const std::string entityID = core::text::lowercased(subject.uid);
            for (const auto& span : *subject.spans) {
                const double spanTime = core::unixSeconds(span.updatedAt);
                std::optional<std::int64_t> rowID;
                {
                    Statement lookup = access.prepare(
                        "SELECT id, confirmed, updated_at FROM subject_spans WHERE entity_id = ? "
                        "AND asset_id = ? AND from_ms = ? AND to_ms = ? LIMIT 1");
                    lookup.bindText(1, entityID);
                    lookup.bindText(2, assetID.rawValue());
                    lookup.bindInt64(3, span.fromMs);
                    lookup.bindInt64(4, span.toMs);
                    if (lookup.step()) {
                        if (lookup.int64(1) != 0 && lookup.real(2) >= spanTime) continue;
                        rowID = lookup.int64(0);
                    }
                }
                const auto [sources, established] = splitSpanTokens(span.sources);
                if (rowID) {
                    Statement update =
                        access.prepare("UPDATE subject_spans SET confirmed = 1, confidence = ?, sources = ?, "
                                       "updated_at = ?, established = ? WHERE id = ?");
                    update.bindDouble(1, span.confidence);
                    update.bindText(2, sources);
                    update.bindDouble(3, spanTime);
                    update.bindText(4, established);
                    update.bindInt64(5, *rowID);
                    update.stepDone();
                } else {
                    Statement insert =
                        access.prepare("INSERT INTO subject_spans (entity_id, asset_id, from_ms, "
                                       "to_ms, confidence, sources, "
                                       "confirmed, created_at, updated_at, established) VALUES "
                                       "(?, ?, ?, ?, ?, ?, 1, ?, ?, ?)");
                    insert.bindText(1, entityID);
                    insert.bindText(2, assetID.rawValue());
                    insert.bindInt64(3, span.fromMs);
                    insert.bindInt64(4, span.toMs);
                    insert.bindDouble(5, span.confidence);
                    insert.bindText(6, sources);
                    insert.bindDouble(7, now);
                    insert.bindDouble(8, spanTime);
                    insert.bindText(9, established);
                    insert.stepDone();
                }
            }
        }
    }
}

void DatabaseQuillJSON::applySidecarUserBlock(Database::Access& access, const sidecar::UserBlock& user,
                                              const core::AssetID& assetID, bool authoritative) {
    using Column = SidecarColumn;
    using F = sidecar::UserBlock::ScalarField;
    // The scalar field's value column (none for tags) and its clock column.
    auto valueColumn = [](F field) -> std::optional<Column> {
        switch (field) {
        case F::tags:
            return std::nullopt;
        case F::rating:
            return Column::rating;
        case F::title:
            return Column::title;
        case F::notes:
            return Column::notes;
        case F::colorLabel:
            return Column::colorLabel;
        case F::reviewFlag:
            return Column::reviewFlag;
        }
        return std::nullopt;
    };
    auto clockColumn = [](F field) {
        switch (field) {
        case F::tags:
            return Column::tagsClock;
        case F::rating:
            return Column::ratingClock;
        case F::title:
            return Column::titleClock;
        case F::notes:
            return Column::notesClock;
        case F::colorLabel:
            return Column::colorLabelClock;
        case F::reviewFlag:
            return Column::reviewFlagClock;
        }
        return Column::ratingClock;
    };
    auto writeInt = [&](Column column, const std::optional<std::int64_t>& value) {
        if (!value) return;
        if (authoritative || assetColumnIsNull(access, column, assetID))
            setAssetScalar(access, column, *value, assetID);
    };
    auto writeText = [&](Column column, const std::optional<std::string>& value) {
        if (!value) return;
        if (authoritative || assetColumnIsNull(access, column, assetID))
            setAssetScalar(access, column, *value, assetID);
    };
    auto deleteUserTags = [&] {
        Statement statement = access.prepare("DELETE FROM tags WHERE asset_id = ? AND source = 'user'");
        statement.bindText(1, assetID.rawValue());
        statement.stepDone();
    };

    if (user.tags) {
        if (authoritative) deleteUserTags();
        insertTags(access, assetID, *user.tags, "user");
    }
    writeInt(Column::rating, user.rating);
    writeText(Column::colorLabel, user.colorLabel);
    writeInt(Column::reviewFlag, user.reviewFlag);
    writeText(Column::title, user.title);
    writeText(Column::notes, user.notes);
    writeText(Column::logOverride, user.logOverride);

    if (authoritative) {
        // A clock without a value is a clear made elsewhere.
        for (const auto field : sidecar::UserBlock::allScalarFields) {
            const auto clock = user.clock(field);
            if (!clock) continue;
            if (!user.hasValue(field)) {
                if (const auto column = valueColumn(field))
                    clearAssetScalar(access, *column, assetID);
                else
                    deleteUserTags();
            }
            setAssetClock(access, clockColumn(field), *clock, assetID);
        }
    }

    if (user.reframe) {
        std::optional<std::string> text;
        try {
            text = QuillJSON::encode(nlohmann::json(*user.reframe));
        } catch (const std::exception&) {
            text.reset(); // a reframe that cannot be encoded is left out
        }
        writeText(Column::reframe, text);
    }
    if (user.fields) DatabaseLogFields::applyLogFields(access, assetID, *user.fields, authoritative);
    if (user.markers) DatabaseMarkers::applyMarkers(access, assetID, *user.markers, authoritative);
    if (user.segments) DatabaseSegments::applySegments(access, assetID, *user.segments, authoritative);
    if (user.derivations) applyDerivationEdges(access, *user.derivations, authoritative);
    if (user.provenance) DatabaseNativeProvenance::applyNativeProvenance(access, *user.provenance, assetID);
    if (user.projects)
        seedConfirmedSubjectSpans(access, assetID, *user.projects, access.database().nowSeconds());
    if (user.bin) DatabaseBinItems::applyBinState(access, assetID, *user.bin);
}

// --- the apply --------------------------------------------------------------------------------------

void DatabaseQuillJSON::applyQuillJSON(Database::Access& access, const sidecar::QuillJSON& document,
                                       const core::AssetID& assetID, bool additive,
                                       std::optional<bool> userScalarsAuthoritative) {
    access.connection("applyQuillJSON");
    const bool authoritative = userScalarsAuthoritative.value_or(!additive);
    applySidecarMedia(access, document.media, assetID);
    fillContentKeyIfIdentityMatches(access, document, assetID);
    if (!additive) {
        for (const std::string_view sql :
             {"DELETE FROM embeddings WHERE asset_id = ?", "DELETE FROM faces WHERE asset_id = ?",
              "DELETE FROM transcripts WHERE asset_id = ?",
              "DELETE FROM tags WHERE asset_id = ? AND source = 'ai'"}) {
            Statement statement = access.prepare(sql);
            statement.bindText(1, assetID.rawValue());
            statement.stepDone();
        }
    }
    if (document.ai) applySidecarAIBlock(access, *document.ai, assetID, additive);
    if (document.user) applySidecarUserBlock(access, *document.user, assetID, authoritative);
}

void DatabaseQuillJSON::applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID,
                                       bool additive, std::optional<bool> userScalarsAuthoritative) {
    Database::Access access(database_);
    Transaction transaction = access.begin("applyQuillJSON");
    applyQuillJSON(access, document, assetID, additive, userScalarsAuthoritative);
    access.setMetadataUpdatedAt(core::unixSeconds(document.indexedAt), assetID);
    transaction.commit();
    announceApplied(access, assetID);
}

void DatabaseQuillJSON::announceApplied(Database::Access& access, const core::AssetID& assetID) {
    for (const TableGroup group :
         {TableGroup::clips, TableGroup::logging, TableGroup::timeline, TableGroup::people, TableGroup::ai})
        access.changed(group, {assetID});
}

DatabaseQuillJSON::QuillJSONApplyResult
DatabaseQuillJSON::applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID,
                                  const std::optional<std::string>& expectedSourceHash) {
    const auto& found = document.media.hashXXH3;
    if (!expectedSourceHash || expectedSourceHash->empty() || !found || found->empty() ||
        *expectedSourceHash != *found)
        return QuillJSONApplyResult::rejectedHashMismatch(expectedSourceHash, found);
    applyQuillJSON(document, assetID, true, std::nullopt);
    return QuillJSONApplyResult::applied();
}

} // namespace quillon::index
