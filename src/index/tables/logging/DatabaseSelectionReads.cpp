// The batched reads behind a selected clip's preview pane and log inspector, and the reads they are
// made of that live nowhere else: transcript model, shot framing, the clip's subjects, the prominence
// evidence of its subjects and its duration.
#include "index/tables/logging/DatabaseSelectionReads.h"

#include "core/common/Text.h"
#include "core/palette/FieldDef.h"
#include "core/palette/FieldKind.h"
#include "core/subjects/SubjectAnchor.h"
#include "core/suggestions/NarrativeHarvest.h"
#include "index/db/DatabaseError.h"
#include "index/db/IndexReadHealth.h"
#include "index/tables/ai/DatabaseClipText.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/people/DatabaseEntities.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace quillon::index {
namespace {

// The entity a name given by the model stands for: by name, else by an alias equal to the trimmed name
// ignoring case.
std::optional<core::Entity> matchProminenceEntity(std::string_view name,
                                                  const std::vector<core::Entity>& among) {
    const std::string trimmed = core::text::trimmed(name);
    if (trimmed.empty()) return std::nullopt;
    if (auto found = core::Entity::resolveExisting(trimmed, std::nullopt, among, false)) return found;
    const std::string lower = core::text::lowercased(trimmed);
    for (const auto& entity : among)
        for (const auto& alias : entity.aliases)
            if (core::text::lowercased(alias) == lower) return entity;
    return std::nullopt;
}

} // namespace

// --- single reads ---------------------------------------------------------------------------------

std::optional<std::string> DatabaseSelectionReads::transcriptModel(Database::Access& access,
                                                                   const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT model FROM transcripts WHERE asset_id = ? LIMIT 1");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::string> DatabaseSelectionReads::transcriptModel(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return transcriptModel(access, assetID);
}

std::optional<DatabaseSelectionReads::FrameAnalysisRow>
DatabaseSelectionReads::frameAnalysis(Database::Access& access, const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT framing, in_motion, body_count, median_body_area, detected_at "
                       "FROM frame_analysis WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return FrameAnalysisRow{statement.text(0), statement.int64(1) != 0, statement.int64(2), statement.real(3),
                            core::unixTime(statement.real(4))};
}

std::optional<DatabaseSelectionReads::FrameAnalysisRow>
DatabaseSelectionReads::frameAnalysis(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return frameAnalysis(access, assetID);
}

std::int64_t DatabaseSelectionReads::clipDurationMs(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT duration_ms FROM assets WHERE id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return 0;
    return statement.optionalInt64(0).value_or(0);
}

std::int64_t DatabaseSelectionReads::clipDurationMs(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    return clipDurationMs(access, assetID);
}

// --- the clip's subjects --------------------------------------------------------------------------

std::optional<Statement> DatabaseSelectionReads::prepareIfPossible(Database::Access& access,
                                                                   std::string_view sql) {
    try {
        return access.prepare(sql);
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::prepareFailed) throw;
        return std::nullopt;
    }
}

std::vector<core::Entity> DatabaseSelectionReads::liveEntities(Database::Access& access) {
    try {
        return DatabaseEntities::entities(access, false);
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::prepareFailed) throw;
        return {};
    }
}

std::vector<AssetSubjectAppearance> DatabaseSelectionReads::subjectsInAsset(Database::Access& access,
                                                                            const core::AssetID& assetID) {
    struct Link {
        std::int64_t confirmed = 0;
        double confidence = 0;
        std::int64_t bestTMs = 0;
        std::optional<std::string> projectID;
    };
    struct Anchors {
        std::int64_t count = 0;
        std::int64_t tMs = 0; // of the most recently updated anchor
        core::Rect box;
    };
    // A statement that cannot be prepared empties the answer; a failed step throws.
    auto linkRows =
        prepareIfPossible(access, "SELECT entity_id, confirmed, confidence, best_t_ms, project_id "
                                  "FROM subject_links WHERE asset_id = ?");
    if (!linkRows) return {};
    std::map<std::string, Link> links;
    linkRows->bindText(1, assetID.rawValue());
    while (linkRows->step()) {
        if (linkRows->isNull(0)) continue;
        links[linkRows->text(0)] =
            Link{linkRows->int64(1), linkRows->real(2), linkRows->int64(3), linkRows->optionalText(4)};
    }
    auto anchorRows = prepareIfPossible(access, "SELECT entity_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h "
                                                "FROM subject_anchors WHERE asset_id = ? AND deleted = 0 "
                                                "AND pending = 0 AND polarity = 'positive' "
                                                "ORDER BY updated_at DESC, id");
    if (!anchorRows) return {};
    std::map<std::string, Anchors> anchors;
    anchorRows->bindText(1, assetID.rawValue());
    while (anchorRows->step()) {
        if (anchorRows->isNull(0)) continue;
        Anchors& entry = anchors[anchorRows->text(0)];
        if (entry.count++ == 0) {
            entry.tMs = anchorRows->int64(1);
            entry.box = core::Rect{anchorRows->real(2), anchorRows->real(3), anchorRows->real(4),
                                   anchorRows->real(5)};
        }
    }
    std::set<std::string> ids;
    for (const auto& [id, link] : links)
        ids.insert(id);
    for (const auto& [id, entry] : anchors)
        ids.insert(id);
    if (ids.empty()) return {};

    // Entities by id (looked up lower-cased); unreadable entities drop out.
    std::map<std::string, core::Entity> live;
    for (auto& entity : liveEntities(access))
        live.emplace(entity.id, std::move(entity));

    std::vector<AssetSubjectAppearance> out;
    for (const auto& id : ids) {
        const auto entity = live.find(core::text::lowercased(id));
        if (entity == live.end()) continue;
        AssetSubjectAppearance row;
        row.entityID = id;
        row.name = entity->second.displayName();
        row.kind = entity->second.kind;
        if (const auto link = links.find(id); link != links.end()) {
            row.linkConfirmed = link->second.confirmed;
            row.linkConfidence = link->second.confidence;
            row.linkProjectID = link->second.projectID;
            row.tMs = link->second.bestTMs;
        }
        if (const auto anchor = anchors.find(id); anchor != anchors.end()) {
            row.anchorCount = anchor->second.count;
            row.tMs = anchor->second.tMs;
            row.bbox = anchor->second.box;
        }
        out.push_back(std::move(row));
    }
    std::stable_sort(
        out.begin(), out.end(), [](const AssetSubjectAppearance& a, const AssetSubjectAppearance& b) {
            if (a.anchorCount != b.anchorCount) return a.anchorCount > b.anchorCount;
            // naturalCompare breaks ties of equal-comparing names by their code points.
            const int byName = core::text::naturalCompare(a.name.value_or(""), b.name.value_or(""));
            if (byName != 0) return byName < 0;
            return a.entityID < b.entityID;
        });
    return out;
}

std::vector<AssetSubjectAppearance> DatabaseSelectionReads::subjectsInAsset(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return subjectsInAsset(access, assetID);
}

// --- prominence evidence --------------------------------------------------------------------------

std::vector<core::SubjectProminence::Input>
DatabaseSelectionReads::subjectProminenceInputs(Database::Access& access, const core::AssetID& assetID,
                                                const std::string& profileID,
                                                const std::vector<core::Entity>& entities) {
    using Prominence = core::SubjectProminence;
    std::vector<core::Entity> live;
    for (const auto& entity : entities)
        if (!entity.deleted) live.push_back(entity);

    // Spans and anchors whose statement cannot be prepared count as none; a failed step throws.
    std::map<std::string, std::vector<Prominence::SpanInput>> spans;
    if (auto rows = prepareIfPossible(
            access, "SELECT entity_id, from_ms, to_ms FROM subject_spans "
                    "WHERE asset_id = ? AND confirmed >= 0 ORDER BY asset_id, from_ms, id")) {
        rows->bindText(1, assetID.rawValue());
        while (rows->step())
            spans[rows->text(0)].push_back({rows->int64(1), rows->int64(2)});
    }
    std::map<std::string, std::vector<double>> areas;
    if (auto rows =
            prepareIfPossible(access, "SELECT entity_id, bbox_w, bbox_h, polarity FROM subject_anchors "
                                      "WHERE asset_id = ? AND deleted = 0 ORDER BY id")) {
        rows->bindText(1, assetID.rawValue());
        while (rows->step()) {
            if (rows->text(3) != core::SubjectAnchor::polarityPositive) continue;
            const double area = rows->real(1) * rows->real(2);
            areas[rows->text(0)].push_back(std::max(0.0, std::min(area, 1.0)));
        }
    }

    // Any failure of the reasoning read is no reasoning: the ranking then rests on spans and boxes.
    std::optional<DatabaseReasoning::StoredReasoning> stored;
    try {
        stored = DatabaseReasoning::fetchReasoning(access, assetID, profileID);
    } catch (const std::exception&) {
        stored.reset();
    }
    const sidecar::ClipReasoning* reasoning = stored && stored->reasoning ? &*stored->reasoning : nullptr;
    const std::string narrative =
        reasoning && reasoning->rationale ? core::text::trimmed(*reasoning->rationale) : std::string();

    std::set<std::string> principals;
    if (reasoning)
        for (const auto& name : reasoning->principals)
            if (const auto entity = matchProminenceEntity(name, live)) principals.insert(entity->id);
    std::set<std::string> mentioned;
    if (!narrative.empty())
        for (const auto& entity : live) {
            std::vector<std::string> candidates{entity.name};
            candidates.insert(candidates.end(), entity.aliases.begin(), entity.aliases.end());
            if (!core::NarrativeHarvest::nameMatches(narrative, candidates).empty())
                mentioned.insert(entity.id);
        }

    std::set<std::string> subjects(principals.begin(), principals.end());
    subjects.insert(mentioned.begin(), mentioned.end());
    for (const auto& [id, list] : spans)
        subjects.insert(id);
    for (const auto& [id, list] : areas)
        subjects.insert(id);
    if (subjects.empty()) return {};

    std::map<std::string, std::string> names;
    for (const auto& entity : live)
        names.emplace(entity.id, entity.name); // the first entity with an id names it

    std::vector<Prominence::Input> out;
    for (const auto& id : subjects) {
        Prominence::Input input;
        input.subjectID = id;
        const auto name = names.find(id);
        input.name = name != names.end() ? name->second : id;
        if (const auto found = spans.find(id); found != spans.end()) input.spans = found->second;
        if (const auto found = areas.find(id); found != areas.end()) input.anchorAreas = found->second;
        input.mentioned = mentioned.count(id) > 0;
        input.isModelPrincipal = principals.count(id) > 0;
        out.push_back(std::move(input));
    }
    return out;
}

std::vector<core::SubjectProminence::Input>
DatabaseSelectionReads::subjectProminenceInputs(const core::AssetID& assetID, const std::string& profileID,
                                                const std::optional<std::vector<core::Entity>>& entities) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return subjectProminenceInputs(access, assetID, profileID, entities ? *entities : liveEntities(access));
}

std::vector<std::string> DatabaseSelectionReads::orderedSubjectDisplayNames(Database::Access& access,
                                                                           const core::AssetID& assetID,
                                                                           const std::string& profileID,
                                                                           const std::vector<std::string>& names,
                                                                           const std::vector<core::Entity>& entities) {
    if (names.empty()) return {};
    const auto inputs = subjectProminenceInputs(access, assetID, profileID, entities);
    if (inputs.empty()) return names;
    const auto scores = core::SubjectProminence::displayOrder(inputs, clipDurationMs(access, assetID), 1);
    return core::SubjectProminence::reorder(names, scores);
}

std::vector<std::string>
DatabaseSelectionReads::orderedSubjectDisplayNames(const core::AssetID& assetID, const std::string& profileID,
                                                   const std::vector<std::string>& names,
                                                   const std::optional<std::vector<core::Entity>>& entities) {
    if (names.empty()) return {};
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return orderedSubjectDisplayNames(access, assetID, profileID, names,
                                      entities ? *entities : DatabaseEntities::entities(access, false));
}

// --- the batches ----------------------------------------------------------------------------------

DatabaseSelectionReads::ClipDetailRecallBatch
DatabaseSelectionReads::clipDetailRecall(const core::AssetID& assetID, bool wantsJersey, bool wantsOCR,
                                         bool wantsTranscript, bool wantsFraming) {
    ClipDetailRecallBatch out;
    Database::Access access(database_);
    if (!access.isOpen()) return out;
    IndexReadHealth& health = IndexReadHealth::shared();
    if (auto tags = health.noting("clipDetailRecall.tags",
                                  [&] { return DatabaseNativeFields::tags(access, assetID, std::nullopt); }))
        out.tags = std::move(*tags);
    if (wantsJersey)
        if (auto jersey =
                health.noting("clipDetailRecall.jersey", [&] { return DatabaseEntities::numberedSubjects(access, assetID); }))
            out.jersey = std::move(*jersey);
    if (wantsOCR)
        if (auto ocr = health.noting("clipDetailRecall.ocr", [&] { return DatabaseClipText::ocrText(access, assetID); }))
            out.ocr = std::move(*ocr);
    if (wantsTranscript) {
        auto transcript =
            health.noting("clipDetailRecall.transcript", [&] { return DatabaseClipText::transcriptSegments(access, assetID); });
        if (transcript && !transcript->empty()) {
            out.transcript = std::move(*transcript);
            if (auto model = health.noting("clipDetailRecall.transcriptModel",
                                           [&] { return transcriptModel(access, assetID); }))
                out.transcriptModel = std::move(*model);
        }
    }
    if (wantsFraming)
        if (auto framing =
                health.noting("clipDetailRecall.framing", [&] { return frameAnalysis(access, assetID); }))
            out.framing = std::move(*framing);
    return out;
}

std::vector<std::string>
DatabaseSelectionReads::subjectDisplayOrder(Database::Access& access, const core::LogSelectorProfile& profile,
                                            const std::map<std::string, FieldValue>& values,
                                            const core::AssetID& assetID) {
    const auto field =
        std::find_if(profile.fields.begin(), profile.fields.end(),
                     [](const core::FieldDef& def) { return def.kind == core::FieldKind::subject; });
    if (field == profile.fields.end()) return {};
    const auto value = values.find(field->key);
    if (value == values.end()) return {};
    std::vector<std::string> names = value->second.listForm();
    if (names.empty()) return {};
    auto ordered = IndexReadHealth::shared().noting("logInspectorRead.subjectDisplayOrder", [&] {
        // Entities that cannot be read fail the ordering (recorded), never rank without them.
        return orderedSubjectDisplayNames(access, assetID, profile.id, names, DatabaseEntities::entities(access, false));
    });
    return ordered ? std::move(*ordered) : names;
}

DatabaseSelectionReads::LogInspectorReadBatch
DatabaseSelectionReads::logInspectorRead(const core::LogSelectorProfile& profile,
                                         const core::AssetID& assetID) {
    LogInspectorReadBatch out;
    Database::Access access(database_);
    if (!access.isOpen()) return out;
    IndexReadHealth& health = IndexReadHealth::shared();
    if (auto values = health.noting("logInspectorRead.values",
                                    [&] { return DatabaseFieldReads::currentValues(access, profile, assetID, std::nullopt); }))
        out.values = std::move(*values);
    if (auto subjects =
            health.noting("logInspectorRead.subjects", [&] { return subjectsInAsset(access, assetID); }))
        for (auto& subject : *subjects)
            if (subject.linkConfirmed == 1) out.confirmedSubjects.push_back(std::move(subject));
    out.subjectDisplayOrder = subjectDisplayOrder(access, profile, out.values, assetID);
    if (auto orphans = health.noting("logInspectorRead.orphans", [&] {
            return DatabaseFieldReads::orphanFieldValues(access, profile, assetID);
        }))
        out.orphans = std::move(*orphans);
    return out;
}

} // namespace quillon::index
