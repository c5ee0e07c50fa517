#include "app/library/LibraryViewModelAIJournal.h"

#include "app/library/LibraryViewModel.h"
#include "app/shell/Diagnostics.h"
#include "core/platform/AppPaths.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/suggest/AIJournalReplay.h"

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quillon::app {

LibraryViewModelAIJournal::LibraryViewModelAIJournal(LibraryViewModel& model)
    : model_(model), journal_(core::AppPaths::applicationSupport() / "ai-journal") {}

void LibraryViewModelAIJournal::startReplayAIJournalOnOpen(std::int64_t generation,
                                                           const std::shared_ptr<index::Database>& db) {
    model_.tasks().start("AI journal replay " + std::to_string(generation),
                         [this, generation, db](std::stop_token) { replayAIJournalOnOpen(generation, db); });
}

void LibraryViewModelAIJournal::replayAIJournalOnOpen(std::int64_t generation,
                                                      const std::shared_ptr<index::Database>& db) {
    if (!db || db->isInMemory()) return;
    auto& tasks = model_.tasks();
    // Remembered before anything else, so an index is replayed once per run even when this run ends early.
    const bool first = tasks.onMain(
        [&] { return model_.mutableState().aiJournalReplayedIndexPaths.insert(db->url().string()).second; });
    if (!first) return;

    journal_.pruneOlderThan(keptDays, std::chrono::system_clock::now());
    const auto entries = journal_.allEntries();
    if (entries.empty()) return;

    const bool allowCloudScreenText = tasks.onMain([&] { return model_.state().aiCloudScreenText; });
    const auto summary = index::AIJournalReplay::replay(entries, *db, parseJournaledReply, nullptr,
                                                        allowCloudScreenText, 200, 5.0,
                                                        core::unixTime(core::unixSeconds()));
    if (summary.replayed < 1) return;
    const auto replies = summary.replayed == 1 ? "reply" : "replies";
    tasks.onMain([&] {
        model_.diagnostics().breadcrumb(fmt::format("AI journal: replayed {} stranded {} (skipped {}{})",
                                                    summary.replayed, replies, summary.skipped,
                                                    summary.truncated ? ", truncated" : ""));
        // A stale load only misses the view updates; the index already holds the replayed rows.
        if (!model_.isLoadCurrent(generation)) return;
        model_.setAestheticsStatus(fmt::format("AI journal: replayed {} stranded {}.", summary.replayed, replies));
        model_.bump(&LibraryState::suggestionsRevision, LibraryViewModel::Property::suggestionsRevision);
        model_.bump(&LibraryState::tagsRevision, LibraryViewModel::Property::tagsRevision);
        model_.bump(&LibraryState::aiResultsRevision, LibraryViewModel::Property::aiResultsRevision);
    });
}

std::optional<sidecar::ClipReasoning>
LibraryViewModelAIJournal::parseJournaledReply(const core::AIReplyJournalEntry& entry) {
    const auto json = nlohmann::json::parse(entry.raw, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    try {
        return json.get<sidecar::ClipReasoning>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quillon::app
