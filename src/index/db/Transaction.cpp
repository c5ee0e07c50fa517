#include "index/db/Transaction.h"

#include "index/db/Statement.h"

namespace quillon::index {

Transaction::Transaction(sqlite3* db) : db_(db) {
    execute(db_, "BEGIN");
}

Transaction::~Transaction() {
    if (!finished_) executeIgnoringFailure(db_, "ROLLBACK");
}

void Transaction::commit() {
    execute(db_, "COMMIT");
    finished_ = true;
}

} // namespace quillon::index
