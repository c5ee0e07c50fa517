#pragma once

#include "core/suggestions/AIReplyJournalEntry.h"

#include "core/time/UnixTime.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The folder of JSON Lines day files that keeps every cloud model reply: its reading and pruning
// side. Reads and prunes run one at a time.
class AIReplyJournal {
public:
    // No folder switches the journal off: it then has no entries.
    explicit AIReplyJournal(std::optional<std::filesystem::path> directory);

    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    // Every readable entry of every ".jsonl" file of the folder, files in ascending name order (day
    // order), lines in file order. A file that cannot be read and a line that does not decode (a line
    // cut short by a crash included) are passed over; the rest is still returned. Never throws.
    std::vector<AIReplyJournalEntry> allEntries() const;

    // Deletes the day files that sort before the file of the day `days` days before `now`; that day's
    // file stays, and so do files that are not day files (see looksLikeDayFile) and folders. A failed
    // delete is passed over. Never throws.
    void pruneOlderThan(int days, UnixTime now) const;

    // The day file of a time: "YYYY-MM-DD.jsonl" of its UTC date.
    static std::string fileName(UnixTime time);

private:
    // "YYYY-MM-DD" with an optional ".jsonl": three runs of 4, 2 and 2 digits between "-" separators
    // (empty runs between separators ignored).
    static bool looksLikeDayFile(std::string_view name);

    std::optional<std::filesystem::path> directory_;
    mutable std::mutex mutex_;
};

} // namespace quillon::core
