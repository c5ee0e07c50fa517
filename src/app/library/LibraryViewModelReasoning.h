#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "index/tables/ai/DatabaseReasoning.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::core {
struct ClipSuggestion;
struct LogSelectorProfile;
} // namespace quillon::core

namespace quillon::sidecar {
struct ClipReasoning;
struct ReasoningEntry;
} // namespace quillon::sidecar

namespace quillon::app {

class LibraryViewModel;

// A clip's stored reasoning and its suggestions wherever they live: in the index that owns the clip,
// in the primary index, or in both (a clip brought in from another volume). Reads prefer the clip's
// own index and fall back to the primary; a clear reaches both, never a read-only index.
//
// Task side (blocking); never throws: a failed read counts as nothing stored, a failed delete is ignored.
class LibraryViewModelReasoning {
public:
    explicit LibraryViewModelReasoning(LibraryViewModel& model) : model_(model) {}

    std::optional<index::DatabaseReasoning::StoredReasoning> routedStoredReasoning(const core::AssetID& id,
                                                                                  const std::string& profileID);
    // Empty when nothing is stored.
    std::vector<sidecar::ReasoningEntry> routedReasoningEntries(const core::AssetID& id);
    // Composed by the clip's own index when it holds text evidence for the clip (its answer is final),
    // else by the primary; composed with no current values and no rejected rows.
    std::optional<core::ClipSuggestion> routedSuggestClip(const core::AssetID& id, const core::LogSelectorProfile& profile,
                                                          const std::optional<sidecar::ClipReasoning>& reasoning,
                                                          double minConfidence,
                                                          const std::optional<std::set<std::string>>& castScope,
                                                          const std::vector<std::string>& briefEntityNames);
    // One profile's stored reasoning, or every profile's when `profileID` is none.
    void clearReasoningEverywhere(const core::AssetID& id, const std::optional<std::string>& profileID);

    // Main thread. The rationale of the clip's reasoning held in memory for the palette in force, as
    // stored; none when there is none. Reads nothing else.
    std::optional<std::string> reasoningRationale(const core::AssetID& id) const;
    // Main thread. The provider recorded with the clip's reasoning held in memory for the palette in
    // force; none when there is none or it was not recorded.
    std::optional<std::string> reasoningProvider(const core::AssetID& id) const;
    // Main thread: forgets the clip's reasoning of the palette in force, in memory and in every index
    // that holds it, so that a new run reasons about the clip afresh; returns at once.
    LibraryTasks::Handle reReason(const core::AssetID& id);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
