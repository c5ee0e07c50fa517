#include "index/tables/ai/DatabaseAIAttempts.h"

#include <sqlite3.h>

namespace quillon::index {

namespace {

constexpr std::string_view kColumns =
    "path, kind, size, mtime, params_token, outcome, attempted_at, state, engine, "
    "run_ref, detail, updated_at";

std::optional<DatabaseAIAttempts::AIAttemptRow> attemptRow(const Statement& s) {
    if (s.isNull(0) || s.isNull(1)) return std::nullopt;
    return DatabaseAIAttempts::AIAttemptRow{s.text(0),         s.text(1),          s.int64(2),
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

std::optional<core::AIAttemptOutcome> DatabaseAIAttempts::AIAttemptRow::typedOutcome() const {
    return core::aiAttemptOutcome(outcome);
}

std::optional<core::AIAttemptDispatchState> DatabaseAIAttempts::AIAttemptRow::typedState() const {
    return state ? core::aiAttemptDispatchState(*state) : std::nullopt;
}

double DatabaseAIAttempts::clockSeconds(std::optional<core::UnixTime> at) const {
    return at ? core::unixSeconds(*at) : database_.nowSeconds();
}

std::optional<DatabaseAIAttempts::AIAttemptRow>
DatabaseAIAttempts::aiAttempt(Database::Access& access, const std::string& path,
                              const std::string& kind) noexcept {
    try {
        Statement statement = access.prepare(sql("SELECT ", " FROM ai_attempts WHERE path = ? AND kind = ?"));
        statement.bindText(1, path);
        statement.bindText(2, kind);
        if (!statement.step()) return std::nullopt;
        return attemptRow(statement);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

std::optional<DatabaseAIAttempts::AIAttemptRow> DatabaseAIAttempts::aiAttempt(const std::string& path,
                                                                              const std::string& kind) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return aiAttempt(access, path, kind);
}

std::optional<DatabaseAIAttempts::AIAttemptRow>
DatabaseAIAttempts::recordAIAttempt(Database::Access& access, const core::AIAttemptRecord& record,
                                    std::optional<core::UnixTime> attemptedAt) {
    const std::string kind(core::rawValue(record.kind));
    auto previous = aiAttempt(access, record.standardizedPath, kind);
    Statement upsert =
        access.prepare("INSERT INTO ai_attempts (path, kind, size, mtime, params_token, outcome, "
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

std::optional<DatabaseAIAttempts::AIAttemptRow>
DatabaseAIAttempts::recordAIAttempt(const core::AIAttemptRecord& record,
                                    std::optional<core::UnixTime> attemptedAt) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    auto previous = recordAIAttempt(access, record, attemptedAt);
    access.changed(TableGroup::ai);
    return previous;
}

std::optional<DatabaseAIAttempts::AIAttemptRow>
DatabaseAIAttempts::markAIAttemptTerminal(const core::AIAttemptRecord& record,
                                          const std::optional<std::string>& detail,
                                          std::optional<core::UnixTime> attemptedAt) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    auto previous = recordAIAttempt(access, record, attemptedAt);
    if (detail) {
        try {
            Statement update =
                access.prepare("UPDATE ai_attempts SET detail = ? WHERE path = ? AND kind = ?");
            update.bindText(1, *detail);
            update.bindText(2, record.standardizedPath);
            update.bindText(3, core::rawValue(record.kind));
            update.stepDone();
        } catch (const DatabaseError&) {
            // The terminal record stands; the detail is a courtesy.
        }
    }
    access.changed(TableGroup::ai);
    return previous;
}

void DatabaseAIAttempts::markAIAttempt(Database::Access& access, const std::string& path,
                                       const std::string& kind, std::string_view state,
                                       const std::optional<std::string>& engine,
                                       const std::optional<std::string>& runRef,
                                       const std::optional<std::string>& detail,
                                       std::optional<core::UnixTime> at) {
    if (!access.isOpen()) return;
    Statement mark = access.prepare(
        "INSERT INTO ai_attempts (path, kind, size, mtime, params_token, outcome, attempted_at, "
        "state, engine, run_ref, detail, updated_at) VALUES (?, ?, 0, 0, '', '', 0, ?, ?, ?, ?, ?) "
        "ON CONFLICT(path, kind) DO UPDATE SET state = excluded.state, "
        "engine = COALESCE(excluded.engine, engine), run_ref = COALESCE(excluded.run_ref, run_ref), "
        "detail = excluded.detail, updated_at = excluded.updated_at");
    mark.bindText(1, path);
    mark.bindText(2, kind);
    mark.bindText(3, state);
    mark.bindOptionalText(4, engine);
    mark.bindOptionalText(5, runRef);
    mark.bindOptionalText(6, detail);
    mark.bindDouble(7, clockSeconds(at));
    mark.stepDone();
    access.changed(TableGroup::ai);
}

void DatabaseAIAttempts::markAIAttemptQueued(const std::string& path, const std::string& kind,
                                             const std::string& engine, const std::string& runRef,
                                             std::optional<core::UnixTime> at) {
    Database::Access access(database_);
    markAIAttempt(access, path, kind, "queued", engine, runRef, std::nullopt, at);
}

void DatabaseAIAttempts::markAIAttemptEvidenceReady(const std::string& path, const std::string& kind,
                                                    std::optional<core::UnixTime> at) {
    Database::Access access(database_);
    markAIAttempt(access, path, kind, "evidence_ready", std::nullopt, std::nullopt, std::nullopt, at);
}

void DatabaseAIAttempts::markAIAttemptDispatched(const std::string& path, const std::string& kind,
                                                 const std::optional<std::string>& engine,
                                                 std::optional<core::UnixTime> at) {
    Database::Access access(database_);
    markAIAttempt(access, path, kind, "dispatched", engine, std::nullopt, std::nullopt, at);
}

void DatabaseAIAttempts::markAIAttemptRequeued(const std::string& path, const std::string& kind,
                                               const std::optional<std::string>& detail,
                                               std::optional<core::UnixTime> at) {
    Database::Access access(database_);
    markAIAttempt(access, path, kind, "evidence_ready", std::nullopt, std::nullopt, detail, at);
}

void DatabaseAIAttempts::clearAIAttemptState(const std::string& path, const std::string& kind,
                                             std::optional<core::UnixTime> at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement clear = access.prepare("UPDATE ai_attempts SET state = NULL, updated_at = ? "
                                     "WHERE path = ? AND kind = ?");
    clear.bindDouble(1, clockSeconds(at));
    clear.bindText(2, path);
    clear.bindText(3, kind);
    clear.stepDone();
    if (sqlite3_changes64(access.connection("clearAIAttemptState")) > 0) access.changed(TableGroup::ai);
}

std::vector<DatabaseAIAttempts::AIAttemptRow>
DatabaseAIAttempts::aiAttempts(const std::vector<std::string>& paths) {
    Database::Access access(database_);
    if (!access.isOpen() || paths.empty()) return {};
    std::vector<AIAttemptRow> out;
    constexpr std::size_t kPathsPerRead = 500;
    for (std::size_t start = 0; start < paths.size(); start += kPathsPerRead) {
        const std::size_t end = std::min(paths.size(), start + kPathsPerRead);
        std::string placeholders;
        for (std::size_t i = start; i < end; ++i)
            placeholders += i == start ? "?" : ",?";
        Statement statement =
            access.prepare(sql("SELECT ", " FROM ai_attempts WHERE path IN (" + placeholders + ")"));
        for (std::size_t i = start; i < end; ++i)
            statement.bindText(static_cast<int>(i - start + 1), paths[i]);
        while (statement.step())
            if (auto row = attemptRow(statement)) out.push_back(std::move(*row));
    }
    return out;
}

std::vector<DatabaseAIAttempts::AIAttemptRow> DatabaseAIAttempts::aiAttempts(const std::string& runRef) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare(
        sql("SELECT ", " FROM ai_attempts WHERE run_ref = ? ORDER BY updated_at ASC, path ASC"));
    statement.bindText(1, runRef);
    std::vector<AIAttemptRow> out;
    while (statement.step())
        if (auto row = attemptRow(statement)) out.push_back(std::move(*row));
    return out;
}

std::int64_t
DatabaseAIAttempts::deleteAIAttempts(const std::vector<std::pair<std::string, std::string>>& keys) {
    Database::Access access(database_);
    if (!access.isOpen() || keys.empty()) return 0;
    Statement statement = access.prepare("DELETE FROM ai_attempts WHERE path = ? AND kind = ?");
    std::int64_t deleted = 0;
    for (const auto& [path, kind] : keys) {
        statement.reset();
        statement.bindText(1, path);
        statement.bindText(2, kind);
        try {
            statement.stepDone();
            deleted += sqlite3_changes64(access.connection("deleteAIAttempts"));
        } catch (const DatabaseError&) {
            // Deletes are independent: the next key goes on.
        }
    }
    if (deleted > 0) access.changed(TableGroup::ai);
    return deleted;
}

std::int64_t DatabaseAIAttempts::clearAIAttempts(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    const std::string& id = assetID.rawValue();
    const std::string standardized = std::filesystem::path(id).lexically_normal().string();
    Statement statement = access.prepare("DELETE FROM ai_attempts WHERE path = ? OR path = ?");
    statement.bindText(1, id);
    statement.bindText(2, standardized);
    statement.stepDone();
    const std::int64_t deleted = sqlite3_changes64(access.connection("clearAIAttempts"));
    if (deleted > 0) access.changed(TableGroup::ai, {assetID});
    return deleted;
}

std::int64_t DatabaseAIAttempts::aiAttemptCount() {
    return database_.queryInt("SELECT COUNT(*) FROM ai_attempts").value_or(0);
}

} // namespace quillon::index
