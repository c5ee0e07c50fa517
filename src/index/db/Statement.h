#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillon::index {

class StatementCache;

// One prepared statement, finalized when it goes out of scope. Every failure is a DatabaseError:
// prepare -> prepareFailed (code, message, statement text), bind -> bindFailed ("text bind at N", ...),
// a step that yields neither a row nor done -> stepFailed.
class Statement {
public:
    // `forcedStepErrors`, when given, is consulted before each step: a code taken from its front
    // replaces the step's result (0 lets that step run normally). It is the index's test seam.
    Statement(sqlite3* db, std::string_view sql, std::deque<std::int32_t>* forcedStepErrors = nullptr);
    // The same, reusing an idle statement of `cache` for the text when there is one; the statement goes
    // back to the cache (reset, bindings cleared) when this object is destroyed.
    Statement(sqlite3* db, std::string_view sql, std::deque<std::int32_t>* forcedStepErrors,
              StatementCache& cache);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1. Text is copied by SQLite.
    void bindText(int index, std::string_view value);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);
    // The value, or NULL when there is none.
    void bindOptionalDouble(int index, std::optional<double> value);
    void bindOptionalInt64(int index, std::optional<std::int64_t> value);
    void bindOptionalText(int index, const std::optional<std::string>& value);

    // True for a row, false when done; anything else throws stepFailed.
    bool step();
    // For writes: the step must end with done; anything else (a row included) throws stepFailed.
    void stepDone();
    // Ready to step again with fresh bindings.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const; // empty for NULL
    std::optional<std::string> optionalText(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;

    sqlite3_stmt* get() const { return stmt_; }

private:
    [[noreturn]] void throwStep(int code) const;
    void prepare(std::string_view sql, unsigned flags);
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::deque<std::int32_t>* forced_;
    StatementCache* cache_ = nullptr;
    std::string sql_; // the cache key, only when cached
    std::uint64_t generation_ = 0;
};

// SQLite's one-shot execute (several statements allowed); a failure throws execFailed with SQLite's
// message (or "(no message)") and the text.
void execute(sqlite3* db, std::string_view sql);
// The same, for statements whose failure is of no consequence (ROLLBACK after a failure).
void executeIgnoringFailure(sqlite3* db, std::string_view sql) noexcept;
// SQLite's current message for the connection, or "(no message)".
std::string errorMessage(sqlite3* db);

} // namespace quillon::index
