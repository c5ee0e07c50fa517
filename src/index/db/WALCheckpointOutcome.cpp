#include "index/db/WALCheckpointOutcome.h"

namespace quillon::index {

std::string_view rawValue(WALCheckpointMode mode) {
    switch (mode) {
    case WALCheckpointMode::passive:
        return "passive";
    case WALCheckpointMode::truncate:
        return "truncate";
    }
    return "passive";
}

std::string_view rawValue(WALCheckpointRefusal refusal) {
    switch (refusal) {
    case WALCheckpointRefusal::readOnlyConnection:
        return "readOnlyConnection";
    case WALCheckpointRefusal::inMemoryDatabase:
        return "inMemoryDatabase";
    case WALCheckpointRefusal::notExclusivelyOwned:
        return "notExclusivelyOwned";
    case WALCheckpointRefusal::connectionClosed:
        return "connectionClosed";
    case WALCheckpointRefusal::sqliteBusy:
        return "sqliteBusy";
    }
    return "sqliteBusy";
}

std::string WALCheckpointOutcome::summaryLine() const {
    if (refusal) return "index checkpoint skipped \xE2\x80\x94 " + std::string(rawValue(*refusal));
    return "index checkpoint (" + std::string(rawValue(mode)) + "): " + std::to_string(framesCheckpointed) +
           " of " + std::to_string(walFrames) + " log page(s) are back in the database";
}

} // namespace quillon::index
