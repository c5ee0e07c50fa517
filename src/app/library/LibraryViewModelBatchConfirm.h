#pragma once

#include "app/library/BatchConfirmOutcome.h"
#include "app/library/BatchUndoItem.h"
#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LogSelectorProfile.h"
#include "index/tables/logging/FieldValue.h"
#include "sidecar/format/ClipReasoning.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Confirming the AI suggestions of several clips at once, and taking such confirmations back. Each
// clip gets its own pending suggestions only, and only into fields that are still empty; every value
// is written to the clip's own writable index, read back from there and counted only when it took.
// The outcome of the last confirmation, the undo records and the running flag are library state
// (lastBatchConfirm, batchUndo / batchUndoCount, confirmingSelection).
class LibraryViewModelBatchConfirm {
public:
    explicit LibraryViewModelBatchConfirm(LibraryViewModel& model) : model_(model) {}

    static constexpr std::size_t kChunkSize = 20;
    static constexpr const char* kProjectReason =
        "Confirming AI suggestions writes the logging palette's special fields, which belong to a project.";

    // What the planner needs, captured on the main thread.
    struct GatherInputs {
        core::LogSelectorProfile profile;
        double minConfidence = 0;
        std::optional<std::set<std::string>> castScope;
        std::vector<std::string> briefEntityNames;
        // File name with extension of every clip still loaded; a clip missing here left the view.
        std::unordered_map<core::AssetID, std::string> namesByID;
        std::unordered_set<core::AssetID> videoIDs;
        std::unordered_map<core::AssetID, sidecar::ClipReasoning> cachedReasoning;
        // The index that holds each clip served by an index other than `db`: its stored reasoning, its
        // evidence and its current values are read there.
        std::unordered_map<core::AssetID, std::shared_ptr<index::Database>> reasoningDBByID;
    };
    struct PlannedFieldConfirm {
        core::AssetID assetID;
        core::FieldDef def;
        index::FieldValue value;
        bool operator==(const PlannedFieldConfirm&) const = default;
    };
    struct Plan {
        std::vector<PlannedFieldConfirm> plan; // clips in the given order, fields in suggestion order
        std::map<core::AssetID, std::int64_t> planned; // only clips with at least one planned write
        std::vector<std::string> nothingToConfirm;
        std::vector<BatchConfirmOutcome::Skipped> failed;
    };
    using ReadBack = std::map<core::AssetID, std::map<std::string, index::FieldValue>>;

    // Which suggested values of which clips become confirmed values: only fields with no value yet. A
    // clip whose current values cannot be read is listed as failed and planned nothing. Reads only;
    // never throws; a stop ends the walk before the next clip. Off the main thread.
    static Plan gatherBatchConfirmPlan(const std::vector<core::AssetID>& ids, const GatherInputs& inputs,
                                       index::Database& db, std::stop_token stop = {});
    // The current values of the given clips as `db` holds them; a failed read gives an empty map.
    static ReadBack readBackConfirmedFields(const std::vector<core::AssetID>& ids,
                                            const core::LogSelectorProfile& profile, index::Database& db);
    // The one-line text of an outcome: the blocked text as it stands, else the counts joined by " · ".
    static std::string batchConfirmSummary(const BatchConfirmOutcome& outcome);

    // Main thread. Nothing (an already finished handle) while a confirmation runs; otherwise sets
    // confirmingSelection, confirms each clip's own suggestions in a task, stores the outcome in
    // lastBatchConfirm and clears confirmingSelection.
    LibraryTasks::Handle confirmSuggestionsForSelection(std::vector<core::AssetID> ids);
    // The confirmation itself; blocks, off the main thread. `stop` ends the writes at a chunk boundary;
    // what was planned is still verified and reported.
    BatchConfirmOutcome confirmSuggestionsForClips(const std::vector<core::AssetID>& ids, std::stop_token stop = {});

    // Main thread: starts undoing every recorded confirmation, newest first. Each field that still
    // holds the confirmed value is cleared through the field-write path; a field changed since is left.
    LibraryTasks::Handle undoLastBatchApply();
    // The undo itself; blocks, off the main thread.
    void undoLastBatchApplyNow();

    // Main thread: the result box was dismissed; confirmed values and undo records stay.
    void dismissLastBatchConfirm();

private:
    // A clip's current values where its writes go: its writable index, else its read index, else the
    // primary; none when the read fails or no index is open.
    std::optional<std::map<std::string, index::FieldValue>> currentValues(const core::AssetID& id,
                                                                         const core::LogSelectorProfile& profile);
    
    LibraryViewModel& model_;
};

} // namespace quillon::app
