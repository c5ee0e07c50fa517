#pragma once

#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/subjects/Entity.h"
#include "core/subjects/SubjectProminence.h"
#include "core/time/UnixTime.h"
#include "index/tables/people/AssetSubjectAppearance.h"
#include "index/db/Database.h"
#include "index/tables/logging/FieldValue.h"
#include "index/tables/people/NumberedSubjectRow.h"
#include "index/tables/ai/OCRLineRow.h"
#include "index/tables/ai/TranscriptSegmentRow.h"
#include "index/db/Statement.h"
#include "index/tables/logging/DatabaseFieldReads.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Batched selection reads: the reads behind a selected clip's preview pane and log inspector, and the
// reads they are made of that live nowhere else (transcript model, shot framing, the clip's subjects,
// the prominence evidence of its subjects and its duration).
class DatabaseSelectionReads {
public:
    explicit DatabaseSelectionReads(Database& database) : database_(database) {}

    // A clip's latest shot-framing analysis.
    struct FrameAnalysisRow {
        std::string framing; // normally "wide", "medium", "closeup" or "ots"
        bool inMotion = false;
        std::int64_t bodyCount = 0;
        double medianBodyArea = 0; // fraction of the frame
        core::UnixTime detectedAt{};
        bool operator==(const FrameAnalysisRow&) const = default;
    };
    // The preview pane's detail sections of one clip; a part not asked for, or whose read failed, stays
    // empty (none).
    struct ClipDetailRecallBatch {
        std::vector<std::string> tags;
        std::vector<NumberedSubjectRow> jersey;
        std::vector<OCRLineRow> ocr;
        std::vector<TranscriptSegmentRow> transcript;
        std::optional<std::string> transcriptModel;
        std::optional<FrameAnalysisRow> framing;
        bool operator==(const ClipDetailRecallBatch&) const = default;
    };
    // The log inspector's reads of one clip under one profile.
    struct LogInspectorReadBatch {
        std::map<std::string, FieldValue> values;
        std::vector<AssetSubjectAppearance> confirmedSubjects;
        std::vector<std::string> subjectDisplayOrder;
        std::vector<DatabaseFieldReads::OrphanFieldValue> orphans;
        bool operator==(const LogInspectorReadBatch&) const = default;
    };
    // The model that produced the clip's transcript; none without one or when closed. Throws on a failed
    // read.
    std::optional<std::string> transcriptModel(const core::AssetID& assetID);
    // None without a row or when closed. Throws on a failed read.
    std::optional<FrameAnalysisRow> frameAnalysis(const core::AssetID& assetID);
    // The live entities linked to the clip (any link state) or with live confirmed positive anchors in
    // it: most anchors first, then name (natural order), then id. Empty when closed or when a statement
    // cannot be prepared (entities that cannot be read drop out); a failed step throws.
    std::vector<AssetSubjectAppearance> subjectsInAsset(const core::AssetID& assetID);
    // The presence evidence of each subject of the clip, by subject id. `entities` none: the index's live
    // entities. Entities, spans or anchors whose statement cannot be prepared count as none; a failed step
    // of those reads throws. A failed reasoning read counts as no reasoning. Empty when closed.
    std::vector<core::SubjectProminence::Input>
    subjectProminenceInputs(const core::AssetID& assetID, const std::string& profileID,
                            const std::optional<std::vector<core::Entity>>& entities);
    // 0 without a row or a duration, or when closed. Throws on a failed read.
    std::int64_t clipDurationMs(const core::AssetID& assetID);
    // The names, most prominent subject of the clip first; unchanged when the clip has no subject
    // evidence. `entities` none: the index's live entities. Empty for no names or when closed. Throws
    // on a failed read.
    std::vector<std::string> orderedSubjectDisplayNames(const core::AssetID& assetID, const std::string& profileID,
                                                        const std::vector<std::string>& names,
                                                        const std::optional<std::vector<core::Entity>>& entities);
    // Each under the index's lock, so all parts see one state of the index. Neither passes an error on:
    // a failed part is recorded in IndexReadHealth under its site name and stays empty; a closed index
    // gives the empty batch.
    ClipDetailRecallBatch clipDetailRecall(const core::AssetID& assetID, bool wantsJersey, bool wantsOCR,
                                           bool wantsTranscript, bool wantsFraming);
    LogInspectorReadBatch logInspectorRead(const core::LogSelectorProfile& profile,
                                           const core::AssetID& assetID);

private:
    // None when the statement cannot be prepared; other failures throw.
    static std::optional<Statement> prepareIfPossible(Database::Access& access, std::string_view sql);
    // The live entities, empty when their statement cannot be prepared.
    static std::vector<core::Entity> liveEntities(Database::Access& access);
    static std::optional<std::string> transcriptModel(Database::Access& access, const core::AssetID& assetID);
    static std::optional<FrameAnalysisRow> frameAnalysis(Database::Access& access,
                                                         const core::AssetID& assetID);
    static std::vector<AssetSubjectAppearance> subjectsInAsset(Database::Access& access,
                                                               const core::AssetID& assetID);
    static std::vector<core::SubjectProminence::Input>
    subjectProminenceInputs(Database::Access& access, const core::AssetID& assetID,
                            const std::string& profileID, const std::vector<core::Entity>& entities);
    static std::int64_t clipDurationMs(Database::Access& access, const core::AssetID& assetID);
    static std::vector<std::string> orderedSubjectDisplayNames(Database::Access& access, const core::AssetID& assetID,
                                                               const std::string& profileID,
                                                               const std::vector<std::string>& names,
                                                               const std::vector<core::Entity>& entities);
    // The stored names of the profile's first subject field, ordered by prominence; stored order when a
    // read fails (recorded).
    static std::vector<std::string> subjectDisplayOrder(Database::Access& access,
                                                        const core::LogSelectorProfile& profile,
                                                        const std::map<std::string, FieldValue>& values,
                                                        const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
