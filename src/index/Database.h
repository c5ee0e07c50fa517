#pragma once

#include "core/AssetID.h"
#include "core/MediaAsset.h"
#include "index/DatabaseError.h"
#include "index/Migrations.h"
#include "index/Statement.h"
#include "index/WALCheckpointOutcome.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace quillon::index {

class IndexLease;

// The index: one SQLite connection to one file (a volume's index, its boot-disk copy, a snapshot, the
// ingest manifest, the recycle-bin registry or a private in-memory database), and the only way to
// read or write it. Thread-safe: every operation holds the one mutex for its whole run, so statements
// on one file never interleave; call it from a worker thread, never the main thread (writes can wait
// out the 5 s busy timeout). A closed index answers its throwing operations with
// execFailed(-1, "db closed", <operation or statement>).
class Database {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;

    struct FetchedAsset {
        core::MediaAsset asset;
        std::optional<std::string> contentKey;
        bool operator==(const FetchedAsset&) const = default;
    };

    // Ids per IN-list statement.
    static constexpr std::size_t kChunkSize = 400;

    // Opens and configures the connection (write-ahead log, foreign keys, 64 MiB cache, 256 MiB memory
    // map, 5 s busy wait; a read-only connection sets only the cache, map and busy wait). Throws
    // DatabaseError; a file that is not a database is left untouched.
    Database(std::filesystem::path url, bool walCheckpointOnOpen, std::shared_ptr<IndexLease> lease,
             bool readOnly, bool inMemory, Now now = {});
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
    int selfHealCount() const;

    // Runs `body` with the open connection (nullptr when closed) while holding the index's mutex, for
    // callers that prepare their own statements. The connection must not escape the call.
    template <class F> decltype(auto) withConnection(F&& body) {
        std::lock_guard guard(mutex_);
        return body(handle_.get());
    }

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

    // --- rows of `assets` -------------------------------------------------------------------------
    // Inserts the row, or updates only url, kind, size, created_at, modified_at and indexed_at.
    void upsert(const core::MediaAsset& asset, Clock::time_point indexedAt);
    // Every row in one transaction: all or none.
    void upsertBatch(const std::vector<core::MediaAsset>& assets, Clock::time_point indexedAt);
    std::optional<core::MediaAsset> fetchAsset(const core::AssetID& id);
    std::vector<FetchedAsset> fetchAssets(const std::vector<core::AssetID>& ids);
    std::vector<FetchedAsset> fetchAssets(const std::vector<std::string>& contentKeys);
    // The rows whose id lies under each root's path prefixes (ordered by id, at most `limit` per
    // prefix), each row once.
    std::vector<FetchedAsset> fetchAssets(const std::vector<std::filesystem::path>& underRoots,
                                          std::int64_t limit);
    std::int64_t assetCount();
    std::unordered_map<core::AssetID, std::int64_t> allRatings();
    std::unordered_map<core::AssetID, std::int64_t> allReviewFlags();

    // --- clip metadata clock -----------------------------------------------------------------------
    // Sets the clip's metadata_updated_at (seconds since 1970). Does nothing when closed, when the clip
    // has no row, or when the statement fails: the clock is advisory.
    void setMetadataUpdatedAt(double seconds, const core::AssetID& id);
    // The clip's value of an `assets` column; none for NULL or no row. Only columns of the `assets`
    // table are accepted (invalidArgument otherwise); the name is never spliced unchecked.
    std::optional<std::int64_t> metadataInt(std::string_view column, const core::AssetID& id);
    std::optional<std::string> metadataText(std::string_view column, const core::AssetID& id);
    struct NativeScalarClock {
        // "rating" -> "rating_clock" and likewise for color_label, review_flag, title, notes, tags.
        static std::optional<std::string_view> clockColumn(std::string_view column);
    };

    // @@section markers
    // @@section segments
    // @@section virtual-clips
    // @@section content-keys
    // @@section members-bin
    // @@section log-fields
    // @@section ai-records
    // @@section rosters-wipe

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

    // --- consolidation from other index files -----------------------------------------------------
    struct ConsolidationResult {
        std::int64_t sources = 0; // source files holding at least one clip under the prefix
        std::int64_t rows = 0;    // rows inserted plus asset rows updated
        bool operator==(const ConsolidationResult&) const = default;
    };
    // Folds the metadata of the clips under `volumePrefix` from each source index file into this one,
    // never overwriting what this index holds. Never throws; a failed statement contributes nothing.
    ConsolidationResult consolidateMetadata(const std::vector<std::filesystem::path>& sourceDBPaths,
                                            const std::string& volumePrefix);
    // The LIKE pattern (escape character backslash) matching every path under `volumePrefix`.
    static std::string consolidationPattern(std::string_view volumePrefix);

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
    bool tableExistsOn(sqlite3* db, std::string_view name);
    std::vector<FetchedAsset> fetchAssetsBulk(std::string_view column,
                                              const std::vector<std::string>& values);

    // Consolidation helpers on the attached schema "src"; mutex held, never throw.
    std::int64_t copyAssetScoped(sqlite3* db, const std::string& table, const std::string& pattern);
    std::int64_t fillUserColumns(sqlite3* db, const std::vector<std::string>& columns,
                                 const std::string& pattern);
    std::vector<std::string> columnIntersection(sqlite3* db, const std::string& table);
    std::vector<std::string> columns(sqlite3* db, const std::string& schema, const std::string& table);

    void setMetadataUpdatedAtLocked(sqlite3* db, double seconds, const core::AssetID& id) noexcept;
    Statement assetColumnStatementLocked(sqlite3* db, std::string_view column, const core::AssetID& id);
    std::optional<std::int64_t> metadataIntLocked(sqlite3* db, std::string_view column,
                                                  const core::AssetID& id);
    // @@private markers
    // @@private segments
    // @@private virtual-clips
    // @@private content-keys
    // @@private members-bin
    // @@private log-fields
    // @@private ai-records
    // @@private rosters-wipe

    mutable std::mutex mutex_;
    Connection handle_;
    const std::filesystem::path url_;
    const std::shared_ptr<IndexLease> lease_;
    const bool isReadOnly_;
    const bool isInMemory_;
    const bool ownsWALExclusively_;
    const Now now_;
    std::int64_t rosterGeneration_ = 0;
    int selfHealCount_ = 0;
    std::deque<std::int32_t> forcedStepErrors_;
};

} // namespace quillon::index
