#include "index/db/Database.h"

#include "core/time/UnixTime.h"
#include "index/db/DatabaseHealthLog.h"
#include "index/lease/IndexLease.h"
#include "index/db/SqlHelpers.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quillon::index {
namespace {

constexpr std::array<std::string_view, 7> kWritablePragmas = {
    "PRAGMA journal_mode=WAL",   "PRAGMA synchronous=NORMAL",  "PRAGMA foreign_keys=ON",
    "PRAGMA temp_store=MEMORY",  "PRAGMA cache_size = -65536", "PRAGMA mmap_size  = 268435456",
    "PRAGMA busy_timeout = 5000"};
constexpr std::array<std::string_view, 4> kReadOnlyPragmas = {
    "PRAGMA temp_store=MEMORY", "PRAGMA cache_size = -65536", "PRAGMA mmap_size  = 268435456",
    "PRAGMA busy_timeout = 5000"};

} // namespace

void Database::ConnectionCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

const std::filesystem::path& Database::inMemoryURL() {
    static const std::filesystem::path url(":memory:");
    return url;
}

Database::Connection Database::openAndConfigure(const std::filesystem::path& path, bool readOnly,
                                                bool inMemory, bool walCheckpointOnOpen) {
    const std::string target = inMemory ? std::string(":memory:") : path.string();
    // URI names let an attached file be opened read-only ("file:...?mode=ro"); plain paths are unchanged.
    const int flags = SQLITE_OPEN_URI | (readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)
                                                  : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX));
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) {
        std::string message = raw ? errorMessage(raw) : std::string("(no handle)");
        throw DatabaseError::openFailed(rc, std::move(message));
    }
    if (readOnly) {
        for (const auto sql : kReadOnlyPragmas)
            execute(db.get(), sql);
        return db;
    }
    for (const auto sql : kWritablePragmas) {
        if (inMemory && sql == kWritablePragmas[0]) continue;
        execute(db.get(), sql); // a failure closes the connection as `db` unwinds
    }
    if (walCheckpointOnOpen && !inMemory) executeIgnoringFailure(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
    return db;
}

Database::Database(std::filesystem::path url, Options options)
    : url_(std::move(url)), lease_(std::move(options.lease)), isReadOnly_(options.readOnly),
      isInMemory_(options.inMemory), ownsWALExclusively_(options.walCheckpointOnOpen),
      now_(std::move(options.now)) {
    handle_ = openAndConfigure(url_, isReadOnly_, isInMemory_, ownsWALExclusively_);
    statements_.attach(handle_.get());
}

std::shared_ptr<Database> Database::inMemory() {
    return std::make_shared<Database>(inMemoryURL(), Options{.inMemory = true});
}

Database::Access::~Access() {
    if (!lock_.owns_lock() || database_.pendingChanges_.empty()) return;
    std::vector<DatabaseChange> changes;
    changes.swap(database_.pendingChanges_);
    lock_.unlock();
    database_.watch_.announce(changes);
}

Database::~Database() {
    statements_.purge(); // an open connection closes with handle_; the lease is not released
}

void Database::close() {
    {
        std::lock_guard guard(mutex_);
        statements_.purge();
        handle_.reset();
    }
    if (lease_) lease_->release(); // file I/O, outside the mutex
}

bool Database::isOpen() const {
    std::lock_guard guard(mutex_);
    return handle_ != nullptr;
}

std::int64_t Database::rosterGeneration() const {
    std::lock_guard guard(mutex_);
    return rosterGeneration_;
}

int Database::selfHealCount() const {
    std::lock_guard guard(mutex_);
    return selfHealCount_;
}

double Database::nowSeconds() const {
    return core::unixSeconds(now());
}

void Database::setMetadataUpdatedAtLocked(sqlite3* db, double seconds, const core::AssetID& id) noexcept {
    try {
        Statement statement = prepare(db, "UPDATE assets SET metadata_updated_at = ? WHERE id = ?");
        statement.bindDouble(1, seconds);
        statement.bindText(2, id.rawValue());
        statement.stepDone();
    } catch (const DatabaseError&) {
        // Advisory clock: a failed stamp leaves the previous value.
    }
}

sqlite3* Database::openHandle(std::string_view what) const {
    if (!handle_) throw DatabaseError::execFailed(-1, "db closed", std::string(what));
    return handle_.get();
}

Statement Database::prepare(sqlite3* db, std::string_view sql) {
    return Statement(db, sql, &forcedStepErrors_, statements_);
}

namespace {

// Runs head + one "?" per id + tail over the ids in chunks; `idAt` gives the i-th id's text.
template <class IdAt>
void forEachChunk(Database::Access& access, std::string_view head, std::string_view tail,
                  const std::vector<std::string>& leading, std::size_t idCount, IdAt idAt,
                  std::size_t chunkSize, const std::function<void(Statement&)>& row) {
    for (std::size_t start = 0; start < idCount; start += chunkSize) {
        const std::size_t count = std::min(chunkSize, idCount - start);
        std::string sql(head);
        for (std::size_t i = 0; i < count; ++i)
            sql += i == 0 ? "?" : ",?";
        sql += tail;
        Statement statement = access.prepare(sql);
        int index = 1;
        for (const std::string& value : leading)
            statement.bindText(index++, value);
        for (std::size_t i = 0; i < count; ++i)
            statement.bindText(index++, idAt(start + i));
        while (statement.step())
            row(statement);
    }
}

} // namespace

void Database::Access::forEachIdChunk(std::string_view head, std::string_view tail,
                                      const std::vector<std::string>& leading,
                                      const std::vector<std::string>& ids, std::size_t chunkSize,
                                      const std::function<void(Statement&)>& row) {
    connection(head);
    forEachChunk(*this, head, tail, leading, ids.size(),
                 [&ids](std::size_t i) -> const std::string& { return ids[i]; }, chunkSize, row);
}

void Database::Access::forEachIdChunk(std::string_view head, std::string_view tail,
                                      const std::vector<std::string>& leading,
                                      const std::vector<core::AssetID>& ids, std::size_t chunkSize,
                                      const std::function<void(Statement&)>& row) {
    connection(head);
    forEachChunk(*this, head, tail, leading, ids.size(),
                 [&ids](std::size_t i) -> const std::string& { return ids[i].rawValue(); }, chunkSize, row);
}

int Database::exec(std::string_view sql) {
    std::lock_guard guard(mutex_);
    execute(openHandle(sql), sql);
    return 0;
}

std::optional<std::int64_t> Database::queryIntOn(sqlite3* db, std::string_view sql) {
    Statement statement = prepare(db, sql);
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
}

std::optional<std::int64_t> Database::queryInt(std::string_view sql) {
    std::lock_guard guard(mutex_);
    return queryIntOn(openHandle(sql), sql);
}

std::optional<std::string> Database::queryString(std::string_view sql) {
    std::lock_guard guard(mutex_);
    Statement statement = prepare(openHandle(sql), sql);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::set<std::int64_t> Database::queryIntSet(std::string_view sql) {
    std::lock_guard guard(mutex_);
    Statement statement = prepare(openHandle(sql), sql);
    std::set<std::int64_t> out;
    while (statement.step())
        out.insert(statement.int64(0));
    return out;
}

bool Database::tableExists(std::string_view name) {
    Access access(*this);
    access.connection("tableExists");
    return index::tableExists(access, name);
}

std::int64_t Database::tableCount(std::string_view name) {
    const std::string sql = "SELECT COUNT(*) FROM " + quotedIdentifier(name);
    std::lock_guard guard(mutex_);
    return queryIntOn(openHandle(sql), sql).value_or(0);
}

std::string Database::journalMode() {
    return queryString("PRAGMA journal_mode").value_or(std::string());
}

std::int64_t Database::userVersion() {
    return queryInt("PRAGMA user_version").value_or(0);
}

void Database::setUserVersion(std::int64_t version) {
    exec("PRAGMA user_version = " + std::to_string(version));
}

std::set<std::int64_t> Database::appliedMigrationVersions() {
    Access access(*this);
    access.connection("appliedMigrationVersions");
    if (!index::tableExists(access, "applied_migrations")) return {};
    Statement statement = access.prepare("SELECT version FROM applied_migrations");
    std::set<std::int64_t> out;
    while (statement.step())
        out.insert(statement.int64(0));
    return out;
}

void Database::vacuum() {
    exec("VACUUM");
}

std::vector<std::string> Database::queryPlan(std::string_view sql,
                                             const std::optional<std::string>& binding) {
    const std::string text = "EXPLAIN QUERY PLAN " + std::string(sql);
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(prepare(handle_.get(), text));
    } catch (const DatabaseError& error) {
        throw DatabaseError::prepareFailed(-1, error.message(), text);
    }
    if (binding) {
        try {
            statement->bindText(1, *binding);
        } catch (const DatabaseError&) {
            // a statement without that parameter is planned unbound
        }
    }
    std::vector<std::string> details;
    while (statement->step())
        if (!statement->isNull(3)) details.push_back(statement->text(3));
    return details;
}

std::set<std::string> Database::indexNames() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    try {
        Statement statement = prepare(
            handle_.get(), "SELECT name FROM sqlite_master WHERE type = 'index' AND name IS NOT NULL");
        std::set<std::string> names;
        while (statement.step())
            names.insert(statement.text(0));
        return names;
    } catch (const DatabaseError&) {
        return {}; // never a partial list presented as whole
    }
}

bool Database::isSouredResultCode(std::int32_t code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_MISUSE || primary == SQLITE_NOTADB;
}

std::string Database::integrityVerdictOnFreshConnection(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        return "open failed (" + std::to_string(rc) +
               "): " + (raw ? errorMessage(raw) : std::string("(no handle)"));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK ||
        !statement) {
        sqlite3_finalize(statement);
        return "integrity_check prepare failed: " + errorMessage(db.get());
    }
    std::string verdict;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        verdict.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    } else {
        verdict = "integrity_check returned no row: " + errorMessage(db.get());
    }
    sqlite3_finalize(statement);
    return verdict;
}

void Database::selfHeal(std::int32_t afterCode, std::string_view context) {
    if (isInMemory_) {
        DatabaseHealthLog::shared().record("self-heal-refused", ":memory:", afterCode,
                                           "in-memory database has no file to verify", context);
        throw DatabaseError::fileDamaged(":memory:",
                                         "in-memory connection soured (rc=" + std::to_string(afterCode) +
                                             "); no file to heal from");
    }
    const std::string path = url_.string();
    // The verdict runs on a connection of its own, outside the mutex.
    const std::string verdict = integrityVerdictOnFreshConnection(path);
    if (verdict != "ok") {
        DatabaseHealthLog::shared().record("file-damaged", path, afterCode, verdict, context);
        throw DatabaseError::fileDamaged(path, verdict);
    }
    int heal = 0;
    {
        std::lock_guard guard(mutex_);
        statements_.purge();
        handle_.reset();
        handle_ = openAndConfigure(url_, isReadOnly_, false, false); // a failure leaves the index closed
        statements_.reopen();
        statements_.attach(handle_.get());
        heal = ++selfHealCount_;
    }
    DatabaseHealthLog::shared().record("connection-healed", path, afterCode,
                                       "file verified ok on a fresh connection; connection reopened (heal #" +
                                           std::to_string(heal) + ")",
                                       context);
}

std::vector<std::int32_t> Database::debugForcedStepErrorsForTesting() const {
    std::lock_guard guard(mutex_);
    return {forcedStepErrors_.begin(), forcedStepErrors_.end()};
}

void Database::setDebugForcedStepErrorsForTesting(const std::vector<std::int32_t>& codes) {
    std::lock_guard guard(mutex_);
    forcedStepErrors_.assign(codes.begin(), codes.end());
}

void Database::queueForcedStepErrorForTesting(std::int32_t code) {
    std::lock_guard guard(mutex_);
    forcedStepErrors_.push_back(code);
}

std::optional<std::int32_t> Database::dequeueForcedStepErrorForTesting() {
    std::lock_guard guard(mutex_);
    if (forcedStepErrors_.empty()) return std::nullopt;
    const std::int32_t code = forcedStepErrors_.front();
    forcedStepErrors_.pop_front();
    return code;
}

} // namespace quillon::index
