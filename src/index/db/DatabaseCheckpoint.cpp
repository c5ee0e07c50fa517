#include "index/db/Database.h"

#include <sqlite3.h>

namespace quillon::index {

std::optional<WALCheckpointRefusal> Database::checkpointRefusal(bool isReadOnly, bool isInMemory,
                                                                bool ownsWALExclusively, bool isOpen) {
    if (!isOpen) return WALCheckpointRefusal::connectionClosed;
    if (isInMemory) return WALCheckpointRefusal::inMemoryDatabase;
    if (isReadOnly) return WALCheckpointRefusal::readOnlyConnection;
    if (ownsWALExclusively) return std::nullopt;
    return WALCheckpointRefusal::notExclusivelyOwned;
}

WALCheckpointOutcome Database::checkpointWAL(WALCheckpointMode mode) {
    std::lock_guard guard(mutex_);
    WALCheckpointOutcome outcome;
    outcome.mode = mode;
    outcome.refusal = checkpointRefusal(isReadOnly_, isInMemory_, ownsWALExclusively_, handle_ != nullptr);
    if (outcome.refusal) return outcome;
    int logFrames = -1;
    int checkpointed = -1;
    const int sqliteMode =
        mode == WALCheckpointMode::truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE;
    const int rc = sqlite3_wal_checkpoint_v2(handle_.get(), nullptr, sqliteMode, &logFrames, &checkpointed);
    if (rc != SQLITE_OK) {
        outcome.refusal = WALCheckpointRefusal::sqliteBusy;
        return outcome;
    }
    outcome.walFrames = logFrames;
    outcome.framesCheckpointed = checkpointed;
    return outcome;
}

} // namespace quillon::index
