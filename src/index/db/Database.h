#pragma once

#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "index/db/DatabaseError.h"
#include "index/db/DatabaseWatch.h"
#include "index/db/Migrations.h"
#include "index/db/Statement.h"
#include "index/db/StatementCache.h"
#include "index/db/Transaction.h"
#include "index/db/WALCheckpointOutcome.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quillon::index {

class IndexLease;

// The index: one SQLite connection to one file (a volume's index, its boot-disk copy, a snapshot, the
// ingest manifest, the recycle-bin registry or a private in-memory database), and the only way to
// read or write it. Thread-safe: every operation holds the one mutex for its whole run, so statements
// on one file never interleave; call it from a worker thread, never the main thread (writes can wait
// out the 5 s busy timeout).
//
// Failure policy (a declaration that answers otherwise says so): a closed index throws
// execFailed(-1, "db closed", <operation or statement>); a failed statement throws its DatabaseError, and
// so does every read whose answer decides a write (newest-wins clocks, merges, sidecar builds), so nothing
// is written from a guess; a read whose answer is only shown returns what it has (empty, none, 0) and
// records the degraded read in IndexReadHealth under its site name. A write that throws inside a
// transaction leaves the rows as they were.
class Database {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    // Ids per IN-list statement.
    static constexpr std::size_t kChunkSize = 400;

    // How a connection is opened.
    struct Options {
        // Truncates the write-ahead log on open; the connection then owns the log exclusively.
        bool walCheckpointOnOpen = true;
        // Released by close(); none for files without a lease.
        std::shared_ptr<IndexLease> lease{};
        bool readOnly = false;
        // A private in-memory database (the url is not opened).
        bool inMemory = false;
        // The clock of the stamps this index writes; the wall clock when empty.
        Now now{};
    };

    // The last suggestion request built on this index, kept while its inputs and rosterGeneration()
    // are unchanged (see DatabaseSuggestRequest).
    struct CachedSuggestRequest {
        core::LogSelectorProfile profile;
        std::int64_t gen = 0;
        std::optional<std::set<std::string>> castScope;
        std::vector<std::string> briefEntityNames;
        core::LogSuggestRequest request;
    };

    // Holding an Access is holding the index's one mutex: the only way to reach the connection and its
    // statements. Operations that run inside another's lock take the Access of that operation.
    class Access {
    public:
        explicit Access(Database& database) : database_(database), lock_(database.mutex_) {}
        // Releases the lock, then announces the changes recorded under it (see DatabaseWatch).
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        Database& database() const { return database_; }
        bool isOpen() const { return database_.handle_ != nullptr; }
        // The open connection; throws execFailed(-1, "db closed", what) when closed.
        sqlite3* connection(std::string_view what) const { return database_.openHandle(what); }
        // A statement on the open connection, from the connection's statement cache.
        Statement prepare(std::string_view sql) { return database_.prepare(connection(sql), sql); }
        Clock::time_point now() const { return database_.now(); }
        // "BEGIN" on the open connection; rolled back unless committed.
        Transaction begin(std::string_view what) { return Transaction(connection(what)); }
        // First column of the first row; none when there is no row.
        std::optional<std::int64_t> queryInt(std::string_view sql) {
            return database_.queryIntOn(connection(sql), sql);
        }
        // Raises rosterGeneration(): the entities or rosters a cached suggestion request reads changed.
        void bumpRosterGeneration() { ++database_.rosterGeneration_; }
        // Whether anyone listens for changes: a writer may skip gathering the ids it would announce.
        bool watched() const { return database_.watch_.hasSubscribers(); }
        // Records what a committed write changed; announced once the outermost Access lets go of the lock.
        void changed(TableGroup group, std::vector<core::AssetID> assetIDs = {}) {
            database_.pendingChanges_.push_back({group, std::move(assetIDs)});
        }
        // Sets the clip's metadata_updated_at (seconds since 1970); never throws: the clock is advisory.
        void setMetadataUpdatedAt(double seconds, const core::AssetID& id) noexcept {
            database_.setMetadataUpdatedAtLocked(database_.handle_.get(), seconds, id);
        }
        // For each chunk of at most `chunkSize` ids: prepares head + one "?" per id + tail, binds `leading`
        // then the chunk's ids, and hands every row to `row`. Any failure throws.
        void forEachIdChunk(std::string_view head, std::string_view tail,
                            const std::vector<std::string>& leading, const std::vector<std::string>& ids,
                            std::size_t chunkSize, const std::function<void(Statement&)>& row);
        void forEachIdChunk(std::string_view head, std::string_view tail,
                            const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                            std::size_t chunkSize, const std::function<void(Statement&)>& row);

        // rosterGeneration() under this hold of the lock.
        std::int64_t rosterGeneration() const { return database_.rosterGeneration_; }
        // The last suggestion request built on this index (see CachedSuggestRequest).
        std::optional<CachedSuggestRequest>& suggestRequestCache() { return database_.suggestRequestCache_; }

    private:
        Database& database_;
        std::unique_lock<std::mutex> lock_;
    };

    // Opens and configures the connection (write-ahead log, foreign keys, 64 MiB cache, 256 MiB memory
    // map, 5 s busy wait; a read-only connection sets only the cache, map and busy wait). Throws
    // DatabaseError; a file that is not a database is left untouched.
    Database(std::filesystem::path url, Options options);
    // A private in-memory database with no schema; the caller runs the migrations.
    static std::shared_ptr<Database> inMemory();
    static const std::filesystem::path& inMemoryURL();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes the connection (deferred until outstanding statements finish) and releases the lease.
    void close();
    bool isOpen() const;

    const std::filesystem::path& url() const { return url_; }
    const std::shared_ptr<IndexLease>& lease() const { return lease_; }
    bool isReadOnly() const { return isReadOnly_; }
    bool isInMemory() const { return isInMemory_; }
    bool ownsWALExclusively() const { return ownsWALExclusively_; }
    Clock::time_point now() const { return now_ ? now_() : Clock::now(); }
    // `now()` in seconds since 1970, as the REAL clock columns store it.
    double nowSeconds() const;
    std::int64_t rosterGeneration() const;
    // Announces every committed write of this index.
    DatabaseWatch& watch() { return watch_; }
    int selfHealCount() const;

    // --- statements -------------------------------------------------------------------------------
    int exec(std::string_view sql);
    // First column of the first row; none when there is no row (or, for text, NULL). A step that
    // yields neither a row nor done throws stepFailed.
    std::optional<std::int64_t> queryInt(std::string_view sql);
    std::optional<std::string> queryString(std::string_view sql);
    std::set<std::int64_t> queryIntSet(std::string_view sql);
    bool tableExists(std::string_view name);
    // Row count of a table of the schema; the name is quoted as an identifier, never spliced as SQL.
    std::int64_t tableCount(std::string_view name);
    std::string journalMode();
    std::int64_t userVersion();
    void setUserVersion(std::int64_t version);
    std::set<std::int64_t> appliedMigrationVersions();
    // Brings the file up to Migrations::ordered(); each migration in its own transaction.
    void runMigrations() { runMigrations(Migrations::ordered()); }
    void runMigrations(const std::vector<Migration>& migrations);
    void vacuum();
    // Writes a whole copy of the database (its log included) into a new file at `target`, in one go
    // through SQLite's backup; throws DatabaseError. `target` is replaced.
    void backupTo(const std::filesystem::path& target);

    // Moves one file to a new path; throws on failure. Empty: SidecarFollow::moveSafely (never replaces).
    using SidecarMoveOperation =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

    // --- diagnostics ------------------------------------------------------------------------------
    std::vector<std::string> queryPlan(std::string_view sql, const std::optional<std::string>& binding);
    // Never throws: empty when closed or when the read fails.
    std::set<std::string> indexNames();

    // --- write-ahead-log checkpoint ---------------------------------------------------------------
    // Why a checkpoint may not run, first that applies: closed, in memory, read-only, not the log's
    // exclusive owner; none for an exclusive owner.
    static std::optional<WALCheckpointRefusal> checkpointRefusal(bool isReadOnly, bool isInMemory,
                                                                 bool ownsWALExclusively, bool isOpen);
    // Never throws; a refusal or any SQLite failure is reported in the outcome.
    WALCheckpointOutcome checkpointWAL(WALCheckpointMode mode);

    // --- self-heal --------------------------------------------------------------------------------
    // SQLITE_CORRUPT, SQLITE_MISUSE, SQLITE_NOTADB and their extended codes.
    static bool isSouredResultCode(std::int32_t code);
    // Reopens the connection when a fresh connection finds the file sound; otherwise records the
    // damage and throws fileDamaged. One health event per call; the file itself is never touched.
    void selfHeal(std::int32_t afterCode, std::string_view context);
    // "ok" for a sound file, else the first line of the check or why it could not run.
    static std::string integrityVerdictOnFreshConnection(const std::string& path);

    // --- test seam --------------------------------------------------------------------------------
    // Each step of this index's statements first takes a code from the front of this list: 0 lets the
    // step run, any other code is reported as that step's result.
    std::vector<std::int32_t> debugForcedStepErrorsForTesting() const;
    void setDebugForcedStepErrorsForTesting(const std::vector<std::int32_t>& codes);
    void queueForcedStepErrorForTesting(std::int32_t code);
    std::optional<std::int32_t> dequeueForcedStepErrorForTesting();

private:
    struct ConnectionCloser {
        void operator()(sqlite3* db) const;
    };
    using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

    static Connection openAndConfigure(const std::filesystem::path& path, bool readOnly, bool inMemory,
                                       bool walCheckpointOnOpen);
    // The open connection; throws execFailed(-1, "db closed", what) when closed. Mutex held.
    sqlite3* openHandle(std::string_view what) const;
    Statement prepare(sqlite3* db, std::string_view sql);
    std::optional<std::int64_t> queryIntOn(sqlite3* db, std::string_view sql);

    void setMetadataUpdatedAtLocked(sqlite3* db, double seconds, const core::AssetID& id) noexcept;

    mutable std::mutex mutex_;
    Connection handle_;
    StatementCache statements_; // of handle_; purged before handle_ closes
    const std::filesystem::path url_;
    const std::shared_ptr<IndexLease> lease_;
    const bool isReadOnly_;
    const bool isInMemory_;
    const bool ownsWALExclusively_;
    const Now now_;
    std::int64_t rosterGeneration_ = 0;
    int selfHealCount_ = 0;
    std::deque<std::int32_t> forcedStepErrors_;
    std::optional<CachedSuggestRequest> suggestRequestCache_;
    std::vector<DatabaseChange> pendingChanges_; // under mutex_, until the lock is released
    DatabaseWatch watch_;
};

} // namespace quillon::index
