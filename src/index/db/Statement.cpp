#include "index/db/Statement.h"

#include "index/db/DatabaseError.h"
#include "index/db/StatementCache.h"

#include <sqlite3.h>

#include <utility>

namespace quillon::index {

std::string errorMessage(sqlite3* db) {
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    return message && *message ? std::string(message) : std::string("(no message)");
}

Statement::Statement(sqlite3* db, std::string_view sql, std::deque<std::int32_t>* forcedStepErrors)
    : db_(db), forced_(forcedStepErrors) {
    prepare(sql, 0);
}

Statement::Statement(sqlite3* db, std::string_view sql, std::deque<std::int32_t>* forcedStepErrors,
                     StatementCache& cache)
    : db_(db), forced_(forcedStepErrors) {
    stmt_ = cache.take(sql, generation_);
    if (!stmt_) prepare(sql, SQLITE_PREPARE_PERSISTENT);
    cache_ = &cache;
    sql_.assign(sql);
}

void Statement::prepare(std::string_view sql, unsigned flags) {
    const int rc =
        sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = errorMessage(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseError::prepareFailed(rc, std::move(message), std::string(sql));
    }
    if (!stmt_) // text holding no statement (only blanks or a comment)
        throw DatabaseError::prepareFailed(SQLITE_MISUSE, "no statement in text", std::string(sql));
}

Statement::~Statement() {
    if (!stmt_) return;
    if (cache_)
        cache_->give(std::move(sql_), stmt_, generation_);
    else
        sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), forced_(other.forced_),
      cache_(std::exchange(other.cache_, nullptr)), sql_(std::move(other.sql_)), generation_(other.generation_) {}

void Statement::bindText(int index, std::string_view value) {
    const int rc =
        sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) throw DatabaseError::bindFailed(rc, "text bind at " + std::to_string(index));
}

void Statement::bindInt64(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) throw DatabaseError::bindFailed(rc, "int64 bind at " + std::to_string(index));
}

void Statement::bindDouble(int index, double value) {
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) throw DatabaseError::bindFailed(rc, "double bind at " + std::to_string(index));
}

void Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) throw DatabaseError::bindFailed(rc, "null bind at " + std::to_string(index));
}

void Statement::bindOptionalDouble(int index, std::optional<double> value) {
    if (value)
        bindDouble(index, *value);
    else
        bindNull(index);
}

void Statement::bindOptionalInt64(int index, std::optional<std::int64_t> value) {
    if (value)
        bindInt64(index, *value);
    else
        bindNull(index);
}

void Statement::bindOptionalText(int index, const std::optional<std::string>& value) {
    if (value)
        bindText(index, *value);
    else
        bindNull(index);
}

void Statement::throwStep(int code) const {
    // A forced code has no message on the connection; SQLite's text for the code stands in.
    throw DatabaseError::stepFailed(code, code == sqlite3_errcode(db_) ? errorMessage(db_)
                                                                       : std::string(sqlite3_errstr(code)));
}

bool Statement::step() {
    if (forced_ && !forced_->empty()) {
        const std::int32_t code = forced_->front();
        forced_->pop_front();
        if (code != 0) throwStep(code);
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwStep(rc);
}

void Statement::stepDone() {
    if (step()) throwStep(SQLITE_ROW);
}

void Statement::reset() {
    sqlite3_reset(stmt_); // its code repeats the last step's, already handled
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(stmt_, column);
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<double> Statement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

void execute(sqlite3* db, std::string_view sql) {
    const std::string text(sql);
    char* raw = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &raw);
    if (rc == SQLITE_OK) return;
    std::string message = raw && *raw ? std::string(raw) : std::string("(no message)");
    sqlite3_free(raw);
    throw DatabaseError::execFailed(rc, std::move(message), text);
}

void executeIgnoringFailure(sqlite3* db, std::string_view sql) noexcept {
    const std::string text(sql);
    sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
}

} // namespace quillon::index
