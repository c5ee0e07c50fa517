#pragma once

#include "core/suggestions/AIReplyJournalEntry.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace quillon::core {

// The folder of JSON Lines day files that keeps every cloud model reply. This is its reading side.
class AIReplyJournal {
public:
    // No folder switches the journal off: it then has no entries.
    explicit AIReplyJournal(std::optional<std::filesystem::path> directory);

    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    // Every readable entry of every ".jsonl" file of the folder, files in ascending name order (day
    // order), lines in file order. A file that cannot be read and a line that does not decode (a line
    // cut short by a crash included) are passed over; the rest is still returned. Never throws.
    std::vector<AIReplyJournalEntry> allEntries() const;

private:
    std::optional<std::filesystem::path> directory_;
};

} // namespace quillon::core
