#pragma once

#include "core/suggestions/AIReplyJournal.h"
#include "core/suggestions/AIReplyJournalEntry.h"
#include "sidecar/format/ClipReasoning.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Brings into a volume's index the cloud replies that the AI reply journal kept while that index
// was not open.
class LibraryViewModelAIJournal {
public:
    explicit LibraryViewModelAIJournal(LibraryViewModel& model);

    // Days of journal files kept before each replay; a stranded reply has that long to be replayed.
    static constexpr int keptDays = 14;

    // The journal: "ai-journal" in the application's folder.
    const core::AIReplyJournal& journal() const { return journal_; }

    // Main thread: starts replayAIJournalOnOpen as a task.
    void startReplayAIJournalOnOpen(std::int64_t generation, const std::shared_ptr<index::Database>& db);
    // Task side: replays the journal into `db` once per index file per run (never an in-memory index),
    // after pruning it to `keptDays`, at most 200 replies within 5 s. A stale load is replayed too. When
    // any reply was replayed it writes the summary as a breadcrumb and, while the load is current, shows
    // it as the status line and tells tag and AI result views to refresh.
    void replayAIJournalOnOpen(std::int64_t generation, const std::shared_ptr<index::Database>& db);

    // A journaled reply's reasoning: its raw text decoded as a reasoning object; none when it is not one.
    static std::optional<sidecar::ClipReasoning> parseJournaledReply(const core::AIReplyJournalEntry& entry);

private:
    LibraryViewModel& model_;
    core::AIReplyJournal journal_;
};

} // namespace quillon::app
