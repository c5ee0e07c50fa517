#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

enum class WALCheckpointMode { passive, truncate };

enum class WALCheckpointRefusal {
    readOnlyConnection,
    inMemoryDatabase,
    notExclusivelyOwned,
    connectionClosed,
    sqliteBusy
};

std::string_view rawValue(WALCheckpointMode mode);
std::string_view rawValue(WALCheckpointRefusal refusal);

// What an explicit checkpoint of the index's write-ahead log did. Counts are SQLite's, -1 when the
// checkpoint was refused or failed (and also when the file is not in write-ahead-log mode).
struct WALCheckpointOutcome {
    WALCheckpointMode mode = WALCheckpointMode::passive;
    std::optional<WALCheckpointRefusal> refusal;
    std::int64_t walFrames = -1;
    std::int64_t framesCheckpointed = -1;

    bool didRun() const { return !refusal.has_value(); }
    std::string summaryLine() const;
    bool operator==(const WALCheckpointOutcome&) const = default;
};

} // namespace quillon::index
