#pragma once

struct sqlite3;

namespace quillon::index {

// "BEGIN" on construction; "ROLLBACK" on destruction unless commit() succeeded (a failing rollback is
// ignored, so the first error is the one that leaves). A failing "BEGIN" throws execFailed with
// nothing to roll back.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // "COMMIT"; throws execFailed, and the destructor then rolls back.
    void commit();

private:
    sqlite3* db_;
    bool finished_ = false;
};

} // namespace quillon::index
