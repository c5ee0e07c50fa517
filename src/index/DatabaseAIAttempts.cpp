#include "index/Database.h"

#include <sqlite3.h>

namespace quillon::index {

namespace {

constexpr std::string_view kColumns =
    "path, kind, size, mtime, params_token, outcome, attempted_at, state, engine, "
    "run_ref, detail, updated_at";

std::optional<Database::AIAttemptRow> attemptRow(const Statement& s) {
    if (s.isNull(0) || s.isNull(1)) return std::nullopt;
    return Database::AIAttemptRow{s.text(0),         s.text(1),          s.int64(2),
                                  s.real(3),         s.text(4),          s.text(5),
                                  s.real(6),         s.optionalText(7),  s.optionalText(8),
                                  s.optionalText(9), s.optionalText(10), s.optionalReal(11)};
}

// A statement's text to bind: SQLite copies it.
std::string sql(std::string_view head, std::string_view tail = {}) {
    std::string out(head);
    out += kColumns;
    out += tail;
    return out;
}

} // namespace

std::optional<core::AIAttemptOutcome> Database::AIAttemptRow::typedOutcome() const {
    return core::aiAttemptOutcome(outcome);
}

std::optional<core::AIAttemptDispatchState> Database::AIAttemptRow::typedState() const {
    return state ? core::aiAttemptDispatchState(*state) : std::nullopt;
}

double Database::clockSeconds(std::optional<core::UnixTime> at) const {
    return at ? core::unixSeconds(*at) : nowSeconds();
}

std::optional<Database::AIAttemptRow> Database::aiAttemptLocked(sqlite3* db, const std::string& path,
                                                                const std::string& kind) noexcept {
    try {
        Statement statement = prepare(db, sql("SELECT ", " FROM ai_attempts WHERE path = ? AND kind = ?"));
        statement.bindText(1, path);
        statement.bindText(2, kind);
        if (!statement.step()) return std::nullopt;
        return attemptRow(statement);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

std::optional<Database::AIAttemptRow> Database::aiAttempt(const std::string& path, const std::string& kind) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return aiAttemptLocked(handle_.get(), path, kind);
}

std::optional<Database::AIAttemptRow>
Database::recordAIAttemptLocked(sqlite3* db, const core::AIAttemptRecord& record,
                                std::optional<core::UnixTime> attemptedAt) {
    const std::string kind(core::rawValue(record.kind));
    auto previous = aiAttemptLocked(db, record.standardizedPath, kind);
    Statement upsert = prepare(db, "INSERT INTO ai_attempts (path, kind, size, mtime, params_token, outcome, "
                                   "attempted_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                   "ON CONFLICT(path, kind) DO UPDATE SET size = excluded.size, "
                                   "mtime = excluded.mtime, params_token = excluded.params_token, "
                                   "outcome = excluded.outcome, attempted_at = excluded.attempted_at, "
                                   "state = NULL, detail = NULL, updated_at = excluded.attempted_at");
    upsert.bindText(1, record.standardizedPath);
    upsert.bindText(2, kind);
    upsert.bindInt64(3, record.size);
    upsert.bindDouble(4, record.mtime);
    upsert.bindText(5, record.paramsToken);
    upsert.bindText(6, core::rawValue(record.outcome));
    upsert.bindDouble(7, clockSeconds(attemptedAt));
    upsert.stepDone();
    return previous;
}

std::optional<Database::AIAttemptRow> Database::recordAIAttempt(const core::AIAttemptRecord& record,
                                                                std::optional<core::UnixTime> attemptedAt) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return recordAIAttemptLocked(handle_.get(), record, attemptedAt);
}

std::optional<Database::AIAttemptRow>
Database::markAIAttemptTerminal(const core::AIAttemptRecord& record, const std::optional<std::string>& detail,
                                std::optional<core::UnixTime> attemptedAt) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    auto previous = recordAIAttemptLocked(handle_.get(), record, attemptedAt);
    if (detail) {
        try {
            Statement update =
                prepare(handle_.get(), "UPDATE ai_attempts SET detail = ? WHERE path = ? AND kind = ?");
            update.bindText(1, *detail);
            update.bindText(2, record.standardizedPath);
            update.bindText(3, core::rawValue(record.kind));
            update.stepDone();
        } catch (const DatabaseError&) {
            // The terminal record stands; the detail is a courtesy.
        }
    }
    return previous;
}

void Database::markAIAttemptLocked(const std::string& path, const std::string& kind, std::string_view state,
                                   const std::optional<std::string>& engine,
                                   const std::optional<std::string>& runRef,
                                   const std::optional<std::string>& detail,
                                   std::optional<core::UnixTime> at) {
    if (!handle_) return;
    Statement mark =
        prepare(handle_.get(),
                "INSERT INTO ai_attempts (path, kind, size, mtime, params_token, outcome, attempted_at, "
                "state, engine, run_ref, detail, updated_at) VALUES (?, ?, 0, 0, '', '', 0, ?, ?, ?, ?, ?) "
                "ON CONFLICT(path, kind) DO UPDATE SET state = excluded.state, "
                "engine = COALESCE(excluded.engine, engine), run_ref = COALESCE(excluded.run_ref, run_ref), "
                "detail = excluded.detail, updated_at = excluded.updated_at");
    mark.bindText(1, path);
    mark.bindText(2, kind);
    mark.bindText(3, state);
    const auto bindOptional = [&](int index, const std::optional<std::string>& value) {
        if (value)
            mark.bindText(index, *value);
        else
            mark.bindNull(index);
    };
    bindOptional(4, engine);
    bindOptional(5, runRef);
    bindOptional(6, detail);
    mark.bindDouble(7, clockSeconds(at));
    mark.stepDone();
}

void Database::markAIAttemptQueued(const std::string& path, const std::string& kind,
                                   const std::string& engine, const std::string& runRef,
                                   std::optional<core::UnixTime> at) {
    std::lock_guard guard(mutex_);
    markAIAttemptLocked(path, kind, "queued", engine, runRef, std::nullopt, at);
}

void Database::markAIAttemptEvidenceReady(const std::string& path, const std::string& kind,
                                          std::optional<core::UnixTime> at) {
    std::lock_guard guard(mutex_);
    markAIAttemptLocked(path, kind, "evidence_ready", std::nullopt, std::nullopt, std::nullopt, at);
}

void Database::markAIAttemptDispatched(const std::string& path, const std::string& kind,
                                       const std::optional<std::string>& engine,
                                       std::optional<core::UnixTime> at) {
    std::lock_guard guard(mutex_);
    markAIAttemptLocked(path, kind, "dispatched", engine, std::nullopt, std::nullopt, at);
}

void Database::markAIAttemptRequeued(const std::string& path, const std::string& kind,
                                     const std::optional<std::string>& detail,
                                     std::optional<core::UnixTime> at) {
    std::lock_guard guard(mutex_);
    markAIAttemptLocked(path, kind, "evidence_ready", std::nullopt, std::nullopt, detail, at);
}

void Database::clearAIAttemptState(const std::string& path, const std::string& kind,
                                   std::optional<core::UnixTime> at) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    Statement clear = prepare(handle_.get(), "UPDATE ai_attempts SET state = NULL, updated_at = ? "
                                             "WHERE path = ? AND kind = ?");
    clear.bindDouble(1, clockSeconds(at));
    clear.bindText(2, path);
    clear.bindText(3, kind);
    clear.stepDone();
}

std::vector<Database::AIAttemptRow> Database::aiAttempts(const std::vector<std::string>& paths) {
    std::lock_guard guard(mutex_);
    if (!handle_ || paths.empty()) return {};
    std::vector<AIAttemptRow> out;
    constexpr std::size_t kPathsPerRead = 500;
    for (std::size_t start = 0; start < paths.size(); start += kPathsPerRead) {
        const std::size_t end = std::min(paths.size(), start + kPathsPerRead);
        std::string placeholders;
        for (std::size_t i = start; i < end; ++i)
            placeholders += i == start ? "?" : ",?";
        Statement statement =
            prepare(handle_.get(), sql("SELECT ", " FROM ai_attempts WHERE path IN (" + placeholders + ")"));
        for (std::size_t i = start; i < end; ++i)
            statement.bindText(static_cast<int>(i - start + 1), paths[i]);
        while (statement.step())
            if (auto row = attemptRow(statement)) out.push_back(std::move(*row));
    }
    return out;
}

std::vector<Database::AIAttemptRow> Database::aiAttempts(const std::string& runRef) {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    Statement statement =
        prepare(handle_.get(),
                sql("SELECT ", " FROM ai_attempts WHERE run_ref = ? ORDER BY updated_at ASC, path ASC"));
    statement.bindText(1, runRef);
    std::vector<AIAttemptRow> out;
    while (statement.step())
        if (auto row = attemptRow(statement)) out.push_back(std::move(*row));
    return out;
}

std::int64_t Database::deleteAIAttempts(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::lock_guard guard(mutex_);
    if (!handle_ || keys.empty()) return 0;
    Statement statement = prepare(handle_.get(), "DELETE FROM ai_attempts WHERE path = ? AND kind = ?");
    std::int64_t deleted = 0;
    for (const auto& [path, kind] : keys) {
        statement.reset();
        statement.bindText(1, path);
        statement.bindText(2, kind);
        try {
            statement.stepDone();
            deleted += sqlite3_changes64(handle_.get());
        } catch (const DatabaseError&) {
            // Deletes are independent: the next key goes on.
        }
    }
    return deleted;
}

std::int64_t Database::clearAIAttempts(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return 0;
    const std::string& id = assetID.rawValue();
    const std::string standardized = std::filesystem::path(id).lexically_normal().string();
    Statement statement = prepare(handle_.get(), "DELETE FROM ai_attempts WHERE path = ? OR path = ?");
    statement.bindText(1, id);
    statement.bindText(2, standardized);
    statement.stepDone();
    return sqlite3_changes64(handle_.get());
}

std::int64_t Database::aiAttemptCount() {
    return queryInt("SELECT COUNT(*) FROM ai_attempts").value_or(0);
}

} // namespace quillon::index
