// The clip's JSON sidecar document, built from its index rows.
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/clips/DatabaseQuillJSON.h"

#include "core/common/Text.h"
#include "core/suggestions/ReasoningBatch.h"
#include "index/db/IndexReadHealth.h"
#include "index/tables/library/DatabaseBinItems.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeProvenance.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/format/VectorMath.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace quillon::index {
namespace {

using sidecar::QuillJSON;

constexpr std::string_view kAssetRowSQL =
    "SELECT url, kind, width, height, duration_ms, fps, codec, color_space, log_format, hash_xxh3, rating, "
    "color_label, review_flag, title, notes, size, modified_at, content_key, reframe, rating_clock, "
    "color_label_clock, review_flag_clock, title_clock, notes_clock, tags_clock, log_override "
    "FROM assets WHERE id = ?";

// Column index of each clock in kAssetRowSQL and its field_clocks key, in reading order.
struct ClockColumn {
    int column;
    std::string_view key;
};
constexpr ClockColumn kClockColumns[] = {{19, "rating"}, {20, "color_label"}, {21, "review_flag"},
                                         {22, "title"},  {23, "notes"},       {24, "tags"}};

std::vector<float> floatsOfBlob(const Statement& row, int column) {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row.get(), column));
    const int size = sqlite3_column_bytes(row.get(), column);
    std::vector<float> out;
    if (!bytes || size < 4) return out;
    out.reserve(static_cast<std::size_t>(size) / 4);
    for (int i = 0; i + 4 <= size; i += 4) {
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= static_cast<std::uint32_t>(bytes[i + k]) << (8 * k);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        out.push_back(value);
    }
    return out;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

template <class C> std::optional<C> unlessEmpty(C values) {
    if (values.empty()) return std::nullopt;
    return values;
}

// Sidecar span tokens: the stored sources (comma-separated, empty pieces dropped), then the
// establishment source when it is not already among them.
std::vector<std::string> spanTokens(const std::string& sources, const std::string& established) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= sources.size()) {
        const std::size_t comma = std::min(sources.find(',', start), sources.size());
        if (comma > start) out.push_back(sources.substr(start, comma - start));
        start = comma + 1;
    }
    if (!established.empty() && std::find(out.begin(), out.end(), established) == out.end())
        out.push_back(established);
    return out;
}

} // namespace

// --- readers ----------------------------------------------------------------------------------------

std::optional<std::vector<float>> DatabaseQuillJSON::fetchEmbeddingVector(Database::Access& access,
                                                                          const core::AssetID& assetID,
                                                                          std::string_view kind,
                                                                          std::int64_t tMs) {
    Statement statement =
        access.prepare("SELECT vector FROM embeddings WHERE asset_id = ? AND kind = ? AND t_ms = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, kind);
    statement.bindInt64(3, tMs);
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return floatsOfBlob(statement, 0);
}

std::vector<std::pair<std::int64_t, std::vector<float>>>
DatabaseQuillJSON::fetchSceneEmbeddings(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "SELECT t_ms, vector FROM embeddings WHERE asset_id = ? AND kind = 'scene' ORDER BY t_ms");
    statement.bindText(1, assetID.rawValue());
    std::vector<std::pair<std::int64_t, std::vector<float>>> out;
    while (statement.step()) {
        if (statement.isNull(1) || sqlite3_column_bytes(statement.get(), 1) == 0) continue;
        out.emplace_back(statement.int64(0), floatsOfBlob(statement, 1));
    }
    return out;
}

std::vector<std::string> DatabaseQuillJSON::tagsRaw(Database::Access& access, const core::AssetID& assetID,
                                                    std::string_view source) {
    Statement statement =
        access.prepare("SELECT tag FROM tags WHERE asset_id = ? AND source = ? ORDER BY tag");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, source);
    std::vector<std::string> out;
    while (statement.step())
        if (!statement.isNull(0)) out.push_back(statement.text(0));
    return out;
}

std::vector<sidecar::FaceObservation> DatabaseQuillJSON::fetchFaces(Database::Access& access,
                                                                    const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, confidence "
                       "FROM faces WHERE asset_id = ? ORDER BY t_ms, id");
    statement.bindText(1, assetID.rawValue());
    std::vector<sidecar::FaceObservation> out;
    while (statement.step())
        out.push_back({statement.text(0),
                       statement.int64(1),
                       {statement.real(2), statement.real(3), statement.real(4), statement.real(5)},
                       statement.real(6)});
    return out;
}

std::optional<sidecar::Transcript> DatabaseQuillJSON::fetchTranscript(Database::Access& access,
                                                                      const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT language, model, start_ms, end_ms, text FROM transcripts "
                                         "WHERE asset_id = ? ORDER BY start_ms");
    statement.bindText(1, assetID.rawValue());
    std::optional<sidecar::Transcript> out;
    while (statement.step()) {
        if (!out) out = sidecar::Transcript{statement.text(0), statement.text(1), {}};
        out->segments.push_back({statement.int64(2), statement.int64(3), statement.text(4)});
    }
    return out;
}

std::vector<sidecar::OCRObservation> DatabaseQuillJSON::fetchOCR(Database::Access& access,
                                                                 const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT t_ms, text, confidence FROM ocr_text WHERE asset_id = ? AND tier <= 1 "
                       "ORDER BY t_ms, id");
    statement.bindText(1, assetID.rawValue());
    std::vector<sidecar::OCRObservation> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.text(1), statement.real(2)});
    return out;
}

std::optional<sidecar::ScreenTextObservation>
DatabaseQuillJSON::fetchScreenTextForSidecar(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "SELECT text, tier, engine, detected_at FROM ocr_text WHERE asset_id = ? AND tier >= 2 "
        "ORDER BY frames_seen DESC, confidence DESC, text ASC");
    statement.bindText(1, assetID.rawValue());
    std::vector<std::string> lines;
    std::int64_t tier = 2;
    std::optional<std::string> engine;
    double newest = 0;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        lines.push_back(statement.text(0));
        tier = std::max(tier, statement.int64(1));
        if (!engine) engine = statement.optionalText(2);
        newest = std::max(newest, statement.real(3));
    }
    if (lines.empty()) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return sidecar::ScreenTextObservation(std::move(text), tier, std::move(engine), core::unixTime(newest));
}

std::optional<sidecar::FramingObservation> DatabaseQuillJSON::fetchFraming(Database::Access& access,
                                                                           const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT framing, in_motion, body_count, median_body_area FROM frame_analysis "
                       "WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return std::nullopt;
    return sidecar::FramingObservation{statement.text(0), statement.int64(1) != 0, statement.int64(2),
                                       statement.real(3)};
}

std::vector<sidecar::NumberObservation> DatabaseQuillJSON::fetchNumbers(Database::Access& access,
                                                                        const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT number, confidence FROM numbered_subjects WHERE asset_id = ? ORDER BY number");
    statement.bindText(1, assetID.rawValue());
    std::vector<sidecar::NumberObservation> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.real(1)});
    return out;
}

std::optional<sidecar::AestheticsObservation> DatabaseQuillJSON::aesthetics(Database::Access& access,
                                                                            const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT aesthetic_score, aesthetic_is_utility FROM assets WHERE id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return sidecar::AestheticsObservation{statement.real(0), !statement.isNull(1) && statement.int64(1) != 0};
}

std::vector<sidecar::DerivationEdge>
DatabaseQuillJSON::fetchDerivationEdgesForSidecar(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare(
        "SELECT id, parent_content_key, parent_path, child_content_key, child_path, transform_kind, "
        "time_mapping, tool, deleted, created_at, updated_at FROM derivation_edges WHERE traveling = 1 AND "
        "(child_path = ?1 OR (child_content_key IS NOT NULL AND child_content_key = "
        "(SELECT content_key FROM assets WHERE id = ?1))) ORDER BY created_at, id");
    statement.bindText(1, assetID.rawValue());
    std::vector<sidecar::DerivationEdge> out;
    while (statement.step()) {
        std::optional<std::vector<sidecar::DerivationEdge::TimeSpan>> mapping;
        if (const auto text = statement.optionalText(6)) {
            if (const auto parsed = QuillJSON::parse(*text)) {
                try {
                    mapping = parsed->get<std::vector<sidecar::DerivationEdge::TimeSpan>>();
                } catch (const std::exception&) {
                    mapping.reset();
                }
            }
        }
        out.emplace_back(
            statement.text(0), sidecar::DerivationEdge::Ref{statement.optionalText(1), statement.text(2)},
            sidecar::DerivationEdge::Ref{statement.optionalText(3), statement.text(4)},
            statement.optionalText(5).value_or("copy"), std::move(mapping), statement.optionalText(7),
            statement.int64(8) != 0, core::unixTime(statement.real(9)), core::unixTime(statement.real(10)));
    }
    return out;
}

std::map<std::string, std::vector<sidecar::SubjectSpan>>
DatabaseQuillJSON::confirmedSubjectSpansForSidecar(Database::Access& access, const core::AssetID& assetID,
                                                   bool includeUnconfirmed) {
    Statement statement = access.prepare(
        includeUnconfirmed
            ? "SELECT entity_id, from_ms, to_ms, confidence, sources, updated_at, established FROM "
              "subject_spans WHERE asset_id = ? AND confirmed >= 0 ORDER BY entity_id, from_ms, id"
            : "SELECT entity_id, from_ms, to_ms, confidence, sources, updated_at, established FROM "
              "subject_spans WHERE asset_id = ? AND confirmed = 1 ORDER BY entity_id, from_ms, id");
    statement.bindText(1, assetID.rawValue());
    std::map<std::string, std::vector<sidecar::SubjectSpan>> out;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        out[core::text::lowercased(statement.text(0))].push_back(
            {statement.int64(1), statement.int64(2), statement.real(3),
             spanTokens(statement.text(4), statement.text(6)), core::unixTime(statement.real(5))});
    }
    return out;
}

std::vector<sidecar::ClipProjectRef> DatabaseQuillJSON::fetchClipProjectRefs(Database::Access& access,
                                                                             const core::AssetID& assetID) {
    const auto spans = confirmedSubjectSpansForSidecar(access, assetID, false);
    Statement statement = access.prepare(
        "SELECT project_id, entity_id, confirmed, confidence, best_t_ms, updated_at FROM subject_links "
        "WHERE asset_id = ? AND project_id IS NOT NULL AND confirmed != 0 ORDER BY project_id, entity_id");
    statement.bindText(1, assetID.rawValue());
    // Projects in order of first appearance, each with its subjects in row order.
    std::vector<std::pair<std::string, std::vector<sidecar::ClipSubjectRef>>> projects;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1)) continue;
        const std::string projectID = core::text::lowercased(statement.text(0));
        const std::string entityID = core::text::lowercased(statement.text(1));
        const std::int64_t confirmed = statement.int64(2);
        double time = statement.real(5);
        std::optional<std::vector<sidecar::SubjectSpan>> subjectSpans;
        if (const auto found = spans.find(entityID);
            confirmed == 1 && found != spans.end() && !found->second.empty()) {
            subjectSpans = found->second;
            for (const auto& span : found->second)
                time = std::max(time, core::unixSeconds(span.updatedAt));
        }
        sidecar::ClipSubjectRef subject(entityID, confirmed, statement.int64(4), statement.real(3),
                                        core::unixTime(time), std::move(subjectSpans));
        auto project = std::find_if(projects.begin(), projects.end(),
                                    [&](const auto& entry) { return entry.first == projectID; });
        if (project == projects.end()) project = projects.insert(projects.end(), {projectID, {}});
        project->second.push_back(std::move(subject));
    }
    std::vector<sidecar::ClipProjectRef> out;
    for (auto& [projectID, subjects] : projects) {
        double latest = 0;
        bool any = false;
        for (const auto& subject : subjects) {
            const double t = core::unixSeconds(subject.updatedAt);
            latest = any ? std::max(latest, t) : t;
            any = true;
        }
        out.emplace_back(projectID, "", false, core::unixTime(latest), std::move(subjects),
                         std::map<std::string, sidecar::LogField>{});
    }
    return out;
}

std::optional<std::vector<sidecar::Assertion>>
DatabaseQuillJSON::buildAssertions(Database::Access& access, const core::AssetID& assetID) {
    const std::string& author = sidecar::Assertion::localAuthorIdentity();
    std::vector<sidecar::Assertion> out;
    auto add = [&](std::string_view ns, std::string key, sidecar::Assertion::Value value, double at) {
        out.push_back({std::string(ns), std::move(key), std::move(value), author,
                       sidecar::Assertion::rfc3339(core::unixTime(at))});
    };
    {
        Statement statement =
            access.prepare("SELECT l.project_id, l.entity_id, e.name, l.updated_at FROM subject_links l "
                           "LEFT JOIN entities e ON e.id = l.entity_id "
                           "WHERE l.asset_id = ? AND l.confirmed = 1 ORDER BY l.project_id, l.entity_id");
        statement.bindText(1, assetID.rawValue());
        while (statement.step()) {
            if (statement.isNull(1)) continue;
            add(sidecar::Assertion::namespaceSubjectLink,
                core::text::lowercased(statement.text(0)) + "/" + core::text::lowercased(statement.text(1)),
                sidecar::Assertion::Value::string(statement.text(2)), statement.real(3));
        }
    }
    {
        Statement statement =
            access.prepare("SELECT id, entity_id, updated_at FROM subject_anchors "
                           "WHERE asset_id = ? AND pending = 0 AND deleted = 0 ORDER BY id");
        statement.bindText(1, assetID.rawValue());
        while (statement.step()) {
            if (statement.isNull(0) || statement.isNull(1)) continue;
            add(sidecar::Assertion::namespaceSubjectAnchor, core::text::lowercased(statement.text(0)),
                sidecar::Assertion::Value::string(core::text::lowercased(statement.text(1))),
                statement.real(2));
        }
    }
    {
        Statement statement =
            access.prepare("SELECT id, updated_at FROM segments "
                           "WHERE asset_id = ? AND source = 'user' AND deleted = 0 ORDER BY id");
        statement.bindText(1, assetID.rawValue());
        while (statement.step()) {
            if (statement.isNull(0)) continue;
            add(sidecar::Assertion::namespaceSegmentUser, core::text::lowercased(statement.text(0)),
                sidecar::Assertion::Value::boolean(true), statement.real(1));
        }
    }
    return unlessEmpty(std::move(out));
}

std::optional<std::vector<sidecar::Assertion>>
DatabaseQuillJSON::buildAssertions(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return buildAssertions(access, assetID);
}

// --- the build --------------------------------------------------------------------------------------

sidecar::QuillJSON DatabaseQuillJSON::buildQuillJSON(const core::AssetID& assetID) {
    Database::Access access(database_);
    return buildQuillJSON(access, assetID);
}

sidecar::QuillJSON DatabaseQuillJSON::buildQuillJSON(Database::Access& access, const core::AssetID& assetID) {
    access.connection("buildQuillJSON");
    const std::string& id = assetID.rawValue();
    QuillJSON document;
    sidecar::UserBlock user;
    std::map<std::string, double> clocks;
    {
        Statement row = access.prepare(kAssetRowSQL);
        row.bindText(1, id);
        if (!row.step()) throw DatabaseError::noDataForRow();

        if (const auto text = row.optionalText(18)) {
            if (const auto parsed = QuillJSON::parse(*text)) {
                try {
                    user.reframe = parsed->get<sidecar::Reframe>();
                } catch (const std::exception&) {
                    user.reframe.reset();
                }
            }
        }
        for (const auto& clock : kClockColumns) {
            if (row.isNull(clock.column)) continue;
            const double value = row.real(clock.column);
            if (std::isfinite(value)) clocks[std::string(clock.key)] = value;
        }

        sidecar::MediaBlock& media = document.media;
        media.filename = std::filesystem::path(row.text(0)).filename().string();
        media.type = row.text(1);
        media.width = row.optionalInt64(2);
        media.height = row.optionalInt64(3);
        media.durationMs = row.optionalInt64(4);
        media.fps = row.optionalReal(5);
        media.codec = row.optionalText(6);
        media.colorSpace = row.optionalText(7);
        media.logFormat = row.optionalText(8);
        media.hashXXH3 = row.optionalText(9);
        media.contentKey = row.optionalText(17);
        if (media.contentKey) {
            media.sizeBytes = row.optionalInt64(15);
            media.modifiedAt = row.optionalReal(16);
        }

        user.rating = row.optionalInt64(10);
        user.colorLabel = nonEmpty(row.optionalText(11));
        user.reviewFlag = row.optionalInt64(12);
        user.title = nonEmpty(row.optionalText(13));
        user.notes = nonEmpty(row.optionalText(14));
        user.logOverride = nonEmpty(row.optionalText(25));
    }

    // The AI block, in reading order.
    sidecar::AIBlock ai;
    if (const auto global = fetchEmbeddingVector(access, assetID, "global", 0))
        ai.imageEmbeddingGlobal = sidecar::VectorMath::encodeBase64(*global);
    const auto scenes = fetchSceneEmbeddings(access, assetID);
    const auto aiTags = tagsRaw(access, assetID, "ai");
    ai.faces = unlessEmpty(fetchFaces(access, assetID));
    ai.transcript = fetchTranscript(access, assetID);
    ai.ocr = unlessEmpty(fetchOCR(access, assetID));
    ai.screenText = fetchScreenTextForSidecar(access, assetID);
    ai.framing = fetchFraming(access, assetID);
    ai.numbers = unlessEmpty(fetchNumbers(access, assetID));
    ai.aesthetics = aesthetics(access, assetID);
    ai.reasoning = unlessEmpty(DatabaseReasoning::reasoningEntriesForSidecar(access, assetID));
    if (!scenes.empty()) {
        std::vector<sidecar::SceneEmbedding> entries;
        for (const auto& [tMs, vector] : scenes)
            entries.push_back({tMs, sidecar::VectorMath::encodeBase64(vector), unlessEmpty(aiTags)});
        ai.sceneEmbeddings = std::move(entries);
    }
    ai.autoTags = unlessEmpty(aiTags);
    if (ai != sidecar::AIBlock{}) document.ai = std::move(ai);

    // The user block, in reading order.
    user.tags = unlessEmpty(tagsRaw(access, assetID, "user"));
    user.fields = unlessEmpty(DatabaseLogFields::fetchLogFields(access, assetID));
    user.markers = unlessEmpty(DatabaseMarkers::fetchMarkers(access, assetID));
    user.segments = unlessEmpty(DatabaseSegments::fetchSegments(access, assetID));
    user.derivations = unlessEmpty(fetchDerivationEdgesForSidecar(access, assetID));
    try {
        std::map<std::string, sidecar::FieldProvenance> provenance;
        DatabaseNativeProvenance::readNativeProvenance(access, assetID, provenance);
        user.provenance = unlessEmpty(std::move(provenance));
    } catch (const std::exception& error) {
        IndexReadHealth::shared().record("quillJSON.nativeProvenance", error);
        user.provenance.reset();
    }
    user.projects = unlessEmpty(fetchClipProjectRefs(access, assetID));
    user.bin = DatabaseBinItems::sidecarBinState(access, assetID);
    user.fieldClocks = unlessEmpty(std::move(clocks));
    if (user != sidecar::UserBlock{}) document.user = std::move(user);

    try {
        document.assertions = buildAssertions(access, assetID);
    } catch (const std::exception& error) {
        IndexReadHealth::shared().record("quillJSON.assertions", error);
        document.assertions.reset();
    }

    document.quillVersion = 1;
    document.schemaVersion = "2.1";
    document.generator = QuillJSON::currentGenerator();
    document.indexedAt = core::unixTime(access.database().nowSeconds());
    return document;
}

} // namespace quillon::index
