#pragma once

#include "core/common/AssetID.h"
#include "core/recyclebin/BinFileOutcome.h"
#include "core/recyclebin/BinItem.h"
#include "core/recyclebin/BinReferenceReport.h"
#include "core/projects/ClipProject.h"
#include "core/subjects/Entity.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/palette/LookupTable.h"
#include "core/media/MediaAsset.h"
#include "core/multicam/MulticamGrouping.h"
#include "core/multicam/MulticamStack.h"
#include "core/timeline/ProposedSegment.h"
#include "core/timeline/SegmentRejectionLedger.h"
#include "core/timeline/SegmentReviewDecision.h"
#include "core/timeline/SegmentReviewItem.h"
#include "core/subjects/SubjectProminence.h"
#include "core/time/UnixTime.h"
#include "core/projects/VaultManifest.h"
#include "index/AssetSubjectAppearance.h"
#include "index/DatabaseError.h"
#include "index/DatabaseWatch.h"
#include "index/FieldValue.h"
#include "index/FieldWrite.h"
#include "index/Migrations.h"
#include "index/OCRLineRow.h"
#include "index/SidecarWriteCAS.h"
#include "index/Statement.h"
#include "index/StatementCache.h"
#include "index/SubjectAutoLinkSink.h"
#include "index/SubjectLink.h"
#include "index/TagSource.h"
#include "index/TagVocabulary.h"
#include "index/TranscriptSegmentRow.h"
#include "index/VirtualClipRow.h"
#include "index/WALCheckpointOutcome.h"
#include "sidecar/format/BinState.h"
#include "sidecar/format/FieldProvenance.h"
#include "sidecar/format/LogField.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/QuillJSON.h"
#include "sidecar/format/ReasoningEntry.h"
#include "sidecar/format/Reframe.h"
#include "sidecar/format/Segment.h"
#include "sidecar/xmp/XMPDocument.h"
#include "sidecar/files/SidecarFollow.h"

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

    struct FetchedAsset {
        core::MediaAsset asset;
        std::optional<std::string> contentKey;
        bool operator==(const FetchedAsset&) const = default;
    };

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
        // First column of the first row; none when there is no row.
        std::optional<std::int64_t> queryInt(std::string_view sql) {
            return database_.queryIntOn(connection(sql), sql);
        }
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
                            std::size_t chunkSize, const std::function<void(Statement&)>& row) {
            database_.forEachIdChunkLocked(connection(head), head, tail, leading, ids, chunkSize, row);
        }
        void forEachIdChunk(std::string_view head, std::string_view tail,
                            const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                            std::size_t chunkSize, const std::function<void(Statement&)>& row) {
            database_.forEachIdChunkLocked(connection(head), head, tail, leading, ids, chunkSize, row);
        }
        // rosterGeneration() under this hold of the lock.
        std::int64_t rosterGeneration() const { return database_.rosterGeneration_; }
        // This index's suggestion request cache.
        std::optional<CachedSuggestRequest>& suggestRequestCache() { return database_.suggestRequestCache_; }

    private:
        friend class Database;
        // For code that already holds the mutex (a Database member inside its own operation, or the older
        // convention of a lock guard and a bare connection): neither takes nor releases the lock.
        struct AlreadyHeld {};
        Access(Database& database, AlreadyHeld)
            : database_(database), lock_(database.mutex_, std::defer_lock) {}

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
        // The six scalar names and their clock columns.
        static const std::map<std::string, std::string, std::less<>>& columns();
    };

    // Moves one file to a new path; throws on failure. Empty: SidecarFollow::moveSafely (never replaces).
    using SidecarMoveOperation =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    // Content keys: `assets.content_key` and the cache of keys by (path, size, mtime). When closed every
    // operation answers empty and writes nothing.
    // Does nothing for a virtual clip id; an absent key stores NULL; an id without a row is no error.
    void setContentKey(const std::optional<std::string>& key, const core::AssetID& id);
    // Never throws: none for NULL, no row, or a failed read (recorded in IndexReadHealth).
    std::optional<std::string> contentKey(const core::AssetID& id);
    // Every clip with a key. A failed read throws.
    std::unordered_map<core::AssetID, std::string> allContentKeys();
    // The cached key when path, size and mtime all equal the stored ones exactly. Never throws: a
    // failed read is a miss (recorded in IndexReadHealth).
    std::optional<std::string> cachedContentKey(const std::string& path, std::int64_t size, double mtime);
    // Replaces any entry for the path.
    void putContentKeyCache(const std::string& path, std::int64_t size, double mtime, const std::string& key);

    // Rehome: rows of one kind that share a content key inherit what another of them has (derived
    // rows, derived columns; user columns only between rows with the same file name or folder). Never
    // overwrites a value or adds rows to a table where the clip already has some. Never throws.
    struct RehomeResult {
        std::int64_t groups = 0; // buckets of two or more processed
        std::int64_t rows = 0;   // rows copied into derived tables
        std::int64_t cols = 0;   // column fills that found their target row
        bool operator==(const RehomeResult&) const = default;
    };
    // A bucket whose deciding reads (which member already has rows) fail is rolled back whole and not
    // counted; a failed read of the schema or of the groups ends the run before anything is written.
    // A failed write counts 0 and the run goes on.
    RehomeResult rehomeMetadataByContentKey();

    // Multicam stacks. When closed: reads answer empty, the upsert does nothing, the delete is false.
    // Reads and writes throw DatabaseError on any failed statement (a failed step included).
    // Capture facts of the clips that have an `assets` row (400 ids per statement), in no set order.
    std::vector<core::CandidateAssetInfo> multicamCandidateAssetInfo(const std::vector<std::string>& ids);
    std::vector<core::CandidateGroup> multicamCandidateGroups(
        const std::vector<std::string>& ids,
        double captureToleranceSeconds = core::MulticamGrouping::defaultCaptureToleranceSeconds);
    // One transaction: the stack row (created_at of the first write kept) and its whole member set,
    // each member with the content key the index holds for it now. All or nothing.
    void upsertMulticamStack(const core::MulticamStack& stack);
    // Members ordered by asset id.
    std::optional<core::MulticamStack> multicamStack(const std::string& id);
    // Stacks holding the clip, by stack id.
    std::vector<core::MulticamStack> multicamStacks(const std::string& containingAsset);
    // Every stack, by id.
    std::vector<core::MulticamStack> allMulticamStacks();
    // True when a stack row was deleted; its members go with it.
    bool deleteMulticamStack(const std::string& id);

    // Log fields: one `log_fields` row per clip and field key with its value, source, confidence,
    // confirmation, tombstone flag (`deleted`), wall-clock `updated_at` and the palette that wrote it.
    // A list is stored as LogValue::dbText(), the one encoder of that text: assetsWithLogField compares
    // it exactly, so a list is found by LogValue::strings(list).dbText(). Writers stamp the clip's
    // metadata_updated_at with now(). When closed, writers do nothing and readers answer empty.
    struct LogFieldMeta {
        bool confirmed = false;
        double updatedAt = 0;
        bool operator==(const LogFieldMeta&) const = default;
    };
    // Guarded writes (updated_at = wall clock): an unconfirmed AI value is held back when the stored row,
    // live or tombstone, is confirmed or strictly newer. metadata_updated_at moves either way.
    void setLogField(std::string_view key, const std::string& scalar, sidecar::LogSource source,
                     std::optional<double> confidence, bool confirmed,
                     const std::optional<std::string>& profileID, const core::AssetID& assetID);
    void setLogField(std::string_view key, const sidecar::LogValue& value, sidecar::LogSource source,
                     std::optional<double> confidence, bool confirmed,
                     const std::optional<std::string>& profileID, const core::AssetID& assetID);
    void setLogFieldList(std::string_view key, const std::vector<std::string>& list,
                         sidecar::LogSource source, std::optional<double> confidence, bool confirmed,
                         const std::optional<std::string>& profileID, const core::AssetID& assetID);
    // Marks an existing row confirmed (no row: no change), then stamps the clip.
    void confirmLogField(std::string_view key, const core::AssetID& assetID);
    // Writes a tombstone (also without a prior row), then stamps the clip.
    void deleteLogField(std::string_view key, const core::AssetID& assetID);
    // Tombstones every live row with one time; a clip without live rows is left untouched.
    void clearAllLogFields(const core::AssetID& assetID);
    // The clip's live rows by key. Throws on any failed read.
    std::map<std::string, sidecar::LogField> logFields(const core::AssetID& assetID);
    // Clips with at least one live row; empty when the statement cannot be prepared.
    std::set<core::AssetID> assetIDsWithLogData();
    // Clips whose live row for `key` holds exactly the stored text `value` (confirmed ones only when
    // asked), in the database's order; empty when the statement cannot be prepared.
    std::vector<core::AssetID> assetsWithLogField(std::string_view key, std::string_view value,
                                                  bool confirmedOnly);
    // Connection-level primitives for code that holds the index (withConnection, or a Locked caller inside
    // its own transaction). None of them stamps the clip.
    // A live row written now (wall clock) with these values.
    static sidecar::LogField freshLogField(sidecar::LogValue value, sidecar::LogSource source,
                                           std::optional<double> confidence, bool confirmed,
                                           const std::optional<std::string>& profileID);
    // The upsert: a row without a profile id keeps the stored one.
    void writeLogFieldLocked(sqlite3* db, const core::AssetID& assetID, std::string_view key,
                             const sidecar::LogField& field);
    // The row's confirmation and clock (live or tombstone); none without a row. Throws when the read
    // fails: the guard decides on it.
    std::optional<LogFieldMeta> logFieldMetaLocked(sqlite3* db, const core::AssetID& assetID,
                                                   std::string_view key);
    // Every row of the clip, tombstones included. Throws on any failed read.
    std::map<std::string, sidecar::LogField> fetchLogFields(sqlite3* db, const core::AssetID& assetID);
    // A sidecar's log fields. Authoritative: the clip's rows are replaced by the given ones. Otherwise
    // a key that already has a row (live or tombstone) is left as it is. The first failure is thrown.
    void applyLogFieldsLocked(sqlite3* db, const core::AssetID& assetID,
                              const std::map<std::string, sidecar::LogField>& fields, bool authoritative);

    // Tags and native fields. Tags are keyed by (clip, exact text, source). The scalar setters write the
    // column with its wall-clock field clock, stamp metadata_updated_at and record who set the value
    // (a failed provenance row is not reported). When closed they do nothing.
    // Distinct tags of the clip (of one source when given) in ascending text order. Throws
    // execFailed(-1, "db closed", "tags") when closed.
    std::vector<std::string> tags(const core::AssetID& assetID, std::optional<TagSource> source);
    // Inserts the non-empty tags not yet present (one applied_at), then stamps the clip, also when
    // nothing was inserted. Tags before a failing one stay.
    void appendTags(const std::vector<std::string>& tags, const core::AssetID& assetID, TagSource source);
    // Deletes the tag ignoring ASCII case, of one source or of all, then stamps the clip.
    void removeTag(std::string_view tag, const core::AssetID& assetID, TagSource source);
    void removeTag(std::string_view tag, const core::AssetID& assetID);
    // 1 good, -1 bad, none removes the flag.
    void setReviewFlag(std::optional<std::int64_t> flag, sidecar::LogSource source, bool confirmed,
                       const core::AssetID& assetID);
    void setRating(std::optional<std::int64_t> rating, sidecar::LogSource source, bool confirmed,
                   const core::AssetID& assetID);
    void setColorLabel(const std::optional<std::string>& label, sidecar::LogSource source, bool confirmed,
                       const core::AssetID& assetID);
    // The reframe as the sidecar's JSON text (none when it cannot be encoded); no clock, no provenance.
    void setReframe(const std::optional<sidecar::Reframe>& reframe, const core::AssetID& assetID);
    // Trimmed; blank notes are removed.
    void setNotes(const std::optional<std::string>& notes, sidecar::LogSource source, bool confirmed,
                  const core::AssetID& assetID);
    // Replaces the clip's "user" tags with the keywords trimmed, blanks dropped and later repeats that
    // differ only in case dropped, in one transaction with the tags clock. `source` feeds only the
    // provenance row. Throws execFailed(-1, "db closed", "setUserKeywords") when closed.
    void setUserKeywords(const std::vector<std::string>& keywords, sidecar::LogSource source, bool confirmed,
                         const core::AssetID& assetID);

    // Field writes and reads through a palette's field definitions.
    // Lands one edit where the field's target says. False, with nothing written, for an unconfirmed
    // write to a native target and a value the field refuses (a review flag that is no flag word, a
    // rating that is not a whole number from 0 to 5). A log-field write is true also when nothing is
    // stored (an unconfirmed clear, a suggestion the guard holds back). Throws the DatabaseError of
    // a failing statement (steps already taken stay) and execFailed(-1, "db closed", "applyFieldWrite")
    // when closed. `projectID` scopes subject links and enables the keyword auto-link, whose linked
    // names are appended to `autoLinkSink`; `profileID` is stored with log fields.
    bool applyFieldWrite(const FieldWrite& write, const core::AssetID& assetID,
                         const std::optional<std::string>& projectID,
                         const std::optional<std::string>& profileID,
                         SubjectAutoLinkSink* autoLinkSink = nullptr);
    // A live log value whose key is not a field of a given profile.
    struct OrphanFieldValue {
        std::string key;
        FieldValue value;
        bool confirmed = false;
        sidecar::LogSource source = sidecar::LogSource::user;
        std::optional<std::string> profileID;
        core::UnixTime updatedAt{};
        bool operator==(const OrphanFieldValue&) const = default;
    };
    // The field's current value as the palette sees it; reads throw on failure. When closed, every
    // target reads as cleared except keywords (the empty list).
    FieldValue fieldValue(const core::FieldDef& def, const core::AssetID& assetID);
    // One entry per field key of the profile (a repeated key keeps the later field's value).
    std::map<std::string, FieldValue> fieldValues(const core::LogSelectorProfile& profile,
                                                  const core::AssetID& assetID);
    // As fieldValues, but a log field counts only when its value is confirmed.
    std::map<std::string, FieldValue> confirmedFieldValues(const core::LogSelectorProfile& profile,
                                                           const core::AssetID& assetID);
    // The clip's live log values for keys the profile does not have, by key.
    std::vector<OrphanFieldValue> orphanFieldValues(const core::LogSelectorProfile& profile,
                                                    const core::AssetID& assetID);
    // The confirmed values plus the confirmed orphans whose key has no entry yet.
    std::map<std::string, FieldValue>
    confirmedFieldValuesIncludingOrphans(const core::LogSelectorProfile& profile,
                                         const core::AssetID& assetID);
    // --- subjects and entities ---
    // One jersey number read in a clip.
    struct NumberedSubjectRow {
        std::int64_t number = 0;
        double confidence = 0;
        std::int64_t framesSeen = 0;
        core::UnixTime detectedAt{};
        bool operator==(const NumberedSubjectRow&) const = default;
    };
    // A roster entry wearing a number, with its roster.
    struct RosterMatch {
        std::string rosterID;
        std::string rosterName;
        std::optional<std::string> side;
        std::int64_t number = 0;
        std::string name;
        std::optional<std::string> position;
        bool operator==(const RosterMatch&) const = default;
    };
    // The athletes wearing one number on any roster, and the team (or roster name) they play for.
    struct RosterAthletes {
        std::vector<std::string> names;
        std::optional<std::string> scope;
        bool operator==(const RosterAthletes&) const = default;
    };

    // Every entity ordered by id, tombstones only with includeDeleted. Empty when closed.
    std::vector<core::Entity> entities(bool includeDeleted);
    // Inserts or wholly replaces the entity's row, then bumps the roster generation.
    void upsertEntity(const core::Entity& entity);
    // Makes the (entity, clip) link confirmed whatever its state (a new row: confidence 0, best frame
    // bestTMs or 0); keeps the stored best frame and project when none is given; re-mirrors the clip's
    // "subject:" tags. True when the row or the tags changed; false when closed.
    bool confirmSubjectPresence(std::string_view entityID, const core::AssetID& assetID,
                                std::optional<std::int64_t> bestTMs,
                                const std::optional<std::string>& projectID);
    // The entity's links (of one project when given; undecided ones only when asked), by confidence
    // descending, then clip id. Empty when closed.
    std::vector<SubjectLink> subjectLinks(std::string_view entityID,
                                          const std::optional<std::string>& projectID, bool undecidedOnly);
    // Roster reads; empty results when closed.
    RosterAthletes rosterAthletes(std::int64_t wearing);
    std::optional<core::JerseyBinding> rosterJerseyBinding(std::string_view forAthleteName);
    // Entries wearing the number (in the given rosters only, when the list is not empty), by roster
    // side, roster name and athlete name.
    std::vector<RosterMatch> athletesForJersey(std::int64_t number,
                                               const std::optional<std::vector<std::string>>& inRosters);
    // The clip's jersey numbers: most frames seen first, then higher confidence, then lower number.
    std::vector<NumberedSubjectRow> numberedSubjects(const core::AssetID& id);

    // Subject resolution of log values. Each runs in one transaction of its own unless the connection
    // is already inside one; the *Locked forms run inside the caller's.
    // Confirms the clip's link of every live entity named (ignoring case) by one of the names; returns
    // the names of the entities newly linked.
    std::vector<std::string> linkExistingSubjects(const std::vector<std::string>& names,
                                                  const core::AssetID& assetID, const std::string& projectID);
    // Resolves each text to an entity (by name, jersey number or roster; minting one when nothing
    // matches) and confirms its link to the clip; returns the linked entities' names, each once, in
    // order of first mention.
    std::vector<std::string> confirmEntityLinks(const std::vector<std::string>& values,
                                                std::string_view defaultKind,
                                                const std::vector<std::string>& kindScope, bool resolveJersey,
                                                const core::AssetID& assetID,
                                                const std::optional<std::string>& projectID);
    // A code typed against a lookup table: the table's own rows, or for a roster-backed table the
    // roster's athletes wearing that number.
    std::vector<core::LookupHit> resolveLookup(const core::LookupTable& table, std::string_view code);

    // Team rosters and their entries. When closed, createRoster (and a merge that has rosters to
    // write) throws execFailed(-1, "db closed", "createRoster"); the other operations answer empty or
    // do nothing. Deleting a roster, replacing its entries and merging manifest rosters or entities
    // raise rosterGeneration() after each commit.
    struct Roster {
        std::string id;
        std::string name;
        std::optional<std::string> team;
        std::optional<std::string> sport;
        std::optional<std::string> season;
        std::optional<std::string> side;
        core::UnixTime createdAt{};
        core::UnixTime updatedAt{};
        bool operator==(const Roster&) const = default;
    };
    struct RosterEntry {
        std::int64_t number = 0;
        std::string name;
        std::optional<std::string> position;
        bool operator==(const RosterEntry&) const = default;
    };
    // By name without regard to ASCII case, then creation time.
    std::vector<Roster> listRosters();
    // By number, then name without regard to ASCII case.
    std::vector<RosterEntry> rosterEntries(const std::string& rosterID);
    std::optional<Roster> roster(const std::string& id);
    // Inserts the row with both times set to `at`; no entries.
    Roster createRoster(const std::string& name, const std::optional<std::string>& team,
                        const std::optional<std::string>& sport, const std::optional<std::string>& season,
                        const std::optional<std::string>& side, const std::string& id, core::UnixTime at);
    // Name, team, sport, season and side from `roster`, updated_at = `at`; a missing row is no error.
    void updateRoster(const Roster& roster, core::UnixTime at);
    // In one transaction: the roster's entries become `entries` (in order) and its updated_at `at`.
    void replaceRosterEntries(const std::vector<RosterEntry>& entries, const std::string& rosterID,
                              core::UnixTime at);
    // The roster and its entries, in one transaction.
    void deleteRoster(const std::string& id);
    // Every roster (listRosters order) with its entries, in the vault manifest's form.
    std::vector<core::VaultManifest::Roster> vaultManifestRosters();
    // Per manifest roster, in one transaction each: a strictly newer one replaces the local roster's
    // fields and entries (its id and creation time kept), a new one is inserted; returns how many were
    // written. Nothing is deleted. The first failure is thrown; rosters written before it stay.
    std::int64_t mergeVaultManifestRosters(const std::vector<core::VaultManifest::Roster>& rosters);
    // Writes each manifest entity the index lacks, and Entity::merged of both versions where that
    // differs from the index's; returns the number written. The first failure is thrown; entities
    // written before it stay (and still raise rosterGeneration()).
    std::int64_t mergeVaultManifestEntities(const std::vector<core::Entity>& entities);

    // --- sidecar build and apply ---
    // What the hash-guarded apply did.
    struct QuillJSONApplyResult {
        enum class Kind { applied, rejectedHashMismatch };
        Kind kind = Kind::applied;
        std::optional<std::string> expected; // rejected: the hash asked for, as passed
        std::optional<std::string> found;    // rejected: the document's media hash
        bool didApply() const { return kind == Kind::applied; }
        static QuillJSONApplyResult applied() { return {}; }
        static QuillJSONApplyResult rejectedHashMismatch(std::optional<std::string> expected,
                                                         std::optional<std::string> found) {
            return {Kind::rejectedHashMismatch, std::move(expected), std::move(found)};
        }
        bool operator==(const QuillJSONApplyResult&) const = default;
    };
    // The clip's sidecar document from its index rows, all read under the index's lock (one snapshot,
    // no transaction of its own); indexed_at is now(). Throws execFailed(-1, "db closed",
    // "buildQuillJSON") when closed, noDataForRow without an `assets` row, and the error of any other
    // failed read: there is never a partial document. Failed provenance and assertion reads are
    // recorded in IndexReadHealth and left out.
    sidecar::QuillJSON buildQuillJSON(const core::AssetID& assetID);
    // Subject links, anchors and user segments of the clip as assertions; none when closed or empty.
    // Throws when a read fails.
    std::optional<std::vector<sidecar::Assertion>> buildAssertions(const core::AssetID& assetID);
    // Writes the document into the clip's rows in one transaction (all or none), then sets
    // metadata_updated_at to its indexed_at. `additive` false replaces the clip's embeddings, faces,
    // transcript and "ai" tags as a whole. `userScalarsAuthoritative` (none: !additive) true makes the
    // document's user data the truth (field clocks applied); false only fills gaps. Throws
    // execFailed(-1, "db closed", "applyQuillJSON") when closed and the first error of any write.
    void applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID, bool additive,
                        std::optional<bool> userScalarsAuthoritative);
    // Applies (additive, filling user gaps) only when the expected hash and the document's
    // media.hash_xxh3 are both present, not empty and byte-equal; otherwise writes nothing.
    QuillJSONApplyResult applyQuillJSON(const sidecar::QuillJSON& document, const core::AssetID& assetID,
                                        const std::optional<std::string>& expectedSourceHash);
    // Reads the sidecar file (under its gate, on the sidecar lanes, a regular file only) and merges it
    // with the index's own document; a missing, unreadable or undecodable file throws and writes
    // nothing. The disk side's time is the earlier of its indexed_at and now().
    void ingestQuillJSON(const std::filesystem::path& url, const core::AssetID& assetID);
    // Reads as above, then the hash-guarded apply.
    QuillJSONApplyResult ingestQuillJSON(const std::filesystem::path& url, const core::AssetID& assetID,
                                         const std::optional<std::string>& expectedSourceHash);
    // Builds the document, then under the target's gate rewrites the file keeping its foreign keys and
    // assertions. A target that exists but cannot be read fails the export (nothing written).
    void exportQuillJSON(const core::AssetID& assetID, const std::filesystem::path& url);
    // Connection-level forms for code that holds the index: the build, and the apply's writes (no
    // transaction of their own, no metadata_updated_at stamp; the caller commits or rolls back).
    sidecar::QuillJSON buildQuillJSONLocked(sqlite3* db, const core::AssetID& assetID);
    void applyQuillJSONLocked(sqlite3* db, const sidecar::QuillJSON& document, const core::AssetID& assetID,
                              bool additive, bool authoritative);

    // --- user metadata scalars ---
    // Title, notes, rating, colour label, review flag, reframe and keywords of a clip, their field clocks
    // and metadata_updated_at, the clip-level newest-wins stamp against a sidecar. When closed, writers
    // do nothing (setUserKeywords throws) and readers answer none or empty.
    // Trimmed; blank clears the title. Writes title_clock (wall clock), then stamps now().
    void setTitle(const std::optional<std::string>& title, const core::AssetID& assetID);
    // Every tag of one source; no clock, no stamp.
    void deleteTags(TagSource source, const core::AssetID& assetID);
    // Stamps metadata_updated_at with now(); never reports a failure.
    void touchMetadata(const core::AssetID& assetID);
    // Sets the field's clock column ("rating", "color_label", "review_flag", "title", "notes", "tags") to
    // `at`; any other name or a time that is not finite is ignored, as is a failure.
    void stampNativeScalarClock(std::string_view field, double at, const core::AssetID& assetID);
    // Column readers: none for NULL or no row; a failed read throws.
    std::optional<std::string> title(const core::AssetID& assetID);
    std::optional<std::string> notes(const core::AssetID& assetID);
    std::optional<std::string> colorLabel(const core::AssetID& assetID);
    std::optional<std::int64_t> rating(const core::AssetID& assetID);
    std::optional<std::int64_t> reviewFlag(const core::AssetID& assetID);
    // None also for text that does not decode as a reframe.
    std::optional<sidecar::Reframe> reframe(const core::AssetID& assetID);
    // Every clip whose reframe decodes.
    std::unordered_map<core::AssetID, sidecar::Reframe> allReframes();
    // Clips with a "user", "preset", "xmp" or "subject" tag, or non-empty notes.
    std::set<core::AssetID> assetIDsWithUserAnnotations();
    // The clip's metadata_updated_at in seconds; 0 when closed, without a row or before the first stamp.
    // Never throws: a failed read is recorded in IndexReadHealth ("metadata.updatedAt") and reads 0.
    // Newest-wins decisions use metadataUpdatedAtLocked, which throws.
    double metadataUpdatedAt(const core::AssetID& assetID);

    // Native provenance: who last set a native field of a clip, one `native_provenance` row per clip
    // and field. The upsert keeps a stored row that is strictly newer than the incoming one.
    enum class NativeTarget { reviewFlag, rating, colorLabel, notes, tags };
    static constexpr NativeTarget kAllNativeTargets[] = {NativeTarget::reviewFlag, NativeTarget::rating,
                                                         NativeTarget::colorLabel, NativeTarget::notes,
                                                         NativeTarget::tags};
    // "review_flag", "rating", "color_label", "notes", "tags".
    static std::string_view nativeTargetText(NativeTarget target);
    // Exactly the raw texts.
    static std::optional<NativeTarget> nativeTargetFromString(std::string_view raw);
    // The native field a palette target writes; none for log fields.
    static std::optional<NativeTarget> nativeTargetFrom(core::FieldTarget target);
    // Throws the DatabaseError of a failed statement.
    void recordNativeProvenance(NativeTarget target, sidecar::LogSource source, bool confirmed,
                                core::UnixTime at, const core::AssetID& assetID);
    // By the stored target text (also texts that are no NativeTarget); any source but "ai" reads as user.
    // Empty when closed. Never throws: a failed read is recorded in IndexReadHealth
    // ("nativeProvenance.forAsset") and answers with the rows read before it.
    std::map<std::string, sidecar::FieldProvenance> nativeProvenance(const core::AssetID& assetID);
    // Writes each entry whose key is a NativeTarget text, each on its own; failures are not reported.
    void applyNativeProvenance(const std::map<std::string, sidecar::FieldProvenance>& provenance,
                               const core::AssetID& assetID);

    // --- sidecar read-in, renames and moves, transcript backfill ---
    // Reads the media file's JSON sidecar (its name + ".quill.json", beside it) under the sidecar's
    // gate and, when its indexed_at is later than the clip's metadata_updated_at or merging it changes
    // the index's document, applies the merge (additive, user scalars authoritative). The disk side's
    // time is the earlier of indexed_at and now(). True when the merge was applied, also when that
    // apply failed; false for a missing, unreadable or undecodable file, a clip whose document cannot
    // be built, a closed index, or nothing to take. Never throws; never writes the sidecar.
    bool ingestSidecarIfNewer(const core::AssetID& assetID, const std::filesystem::path& fileURL);

    // What followed a move made by the caller.
    struct SidecarFollowOutcome {
        std::optional<core::AssetID> assetID; // the clip whose id is the old path; none when unknown
        std::vector<std::string> moved;
        std::vector<std::string> refused;
        bool operator==(const SidecarFollowOutcome&) const = default;
    };
    // A new file name, extension and dot included, holds at most this many bytes of UTF-8.
    static constexpr std::int64_t kMaxFileNameBytes = 240;
    // Renames the clip's media file within its folder, keeping its extension: "/" and "\" are removed
    // from the base name and white space trimmed. Throws MetadataError (invalidName for an empty name
    // or one holding U+0000, nameTooLong, renameTargetExists for the media or a sidecar), the move's
    // error (core::FileError, or SidecarIO::Failure when the volume does not answer) with nothing
    // changed, or the index update's DatabaseError with the files already moved. Moves the media, then
    // its sidecars (one log line per sidecar that cannot follow), updates `assets.url` (the id stays)
    // and re-keys the clip's virtual clips, holding the gate of every sidecar path of both names.
    // Returns the new path; the current one, untouched, when the name does not change. `move` empty:
    // SidecarFollow::moveSafely on the sidecar lanes under their deadline.
    std::filesystem::path renameAssetFile(const core::AssetID& assetID, const std::string& baseName,
                                          const std::filesystem::path& fileURL,
                                          const SidecarMoveOperation& move = {});
    // After the caller moved or renamed a media file (it is already at `to`): moves its sidecars under
    // the gate of both names, then points the row whose id is the old path at `to` and re-keys its
    // virtual clips. A failed lookup or row update leaves the row as it was. Never throws.
    SidecarFollowOutcome followSidecarsAfterBatchMove(const std::filesystem::path& from,
                                                      const std::filesystem::path& to,
                                                      const SidecarMoveOperation& move = {});
    // Moves only the sidecars (no gate taken: the caller holds it); each refused one is logged. `move`
    // empty: the plan and its moves run as one operation on the sidecar lanes under their deadline.
    // Never throws.
    static sidecar::SidecarFollow::Result followSidecars(const std::filesystem::path& from,
                                                         const std::filesystem::path& to,
                                                         const SidecarMoveOperation& move = {});

    // What a transcript backfill did; every examined clip lands in exactly one of the other counts.
    struct TranscriptSidecarBackfillReport {
        int examined = 0;
        int written = 0;             // in a dry run: would have been written
        int alreadyDurable = 0;      // the sidecar holds the index's transcript, or there is none to write
        int skippedMediaMissing = 0; // media file not there (or its volume did not answer)
        int skippedDiskNewer = 0;    // the sidecar holds another transcript and is newer than the row
        int failed = 0;              // the write threw
        bool operator==(const TranscriptSidecarBackfillReport&) const = default;
    };
    // Writes the JSON sidecar (through the compare-and-swap write-through) of every clip with a
    // transcript (of one of `models`, when given) whose sidecar does not yet hold the index's
    // transcript, one clip at a time in url order. All zero when closed; throws prepareFailed only
    // when the selection cannot be prepared.
    TranscriptSidecarBackfillReport
    backfillTranscriptSidecars(bool dryRun, const std::optional<std::set<std::string>>& models, bool writeXMP);

    // --- sidecar sync: XMP sidecar and compare-and-swap write-through ---
    // The clip's XMP document from its row, tags (every source but "preset"), live markers and segments,
    // camera slate and standard log fields; an empty document when the clip has no row. Markers,
    // segments and log fields that cannot be read are recorded in IndexReadHealth and left out, tags
    // that cannot be read are left out. Throws execFailed(-1, "db closed", "buildXMP") when closed, and
    // the error of the row query's prepare or of the camera metadata read.
    sidecar::XMPDocument buildXMP(const core::AssetID& assetID);
    // Builds and renders the clip's XMP and replaces `url` with it (under the path's gate, on the sidecar
    // lanes). Throws the build's, the lane's or the file system's error.
    void exportSidecar(const core::AssetID& assetID, const std::filesystem::path& url);
    // Writes the document's title, rating, colour label, preset bundle, capture device and date, review
    // flag (0 counts as absent) and log override, stamps applied_xmp_at with the wall clock, and sets the
    // clip's tags of `source` to the subjects, all in one transaction. Authoritative: present values win
    // and the subjects replace the source's tags; otherwise values fill NULL columns and subjects are added
    // only to a clip without tags of the source. No subjects never clear tags. Throws
    // execFailed(-1, "db closed", "applyXMP") when closed and the first error (nothing written).
    void applyXMP(const sidecar::XMPDocument& document, const core::AssetID& assetID, TagSource source,
                  bool userScalarsAuthoritative);
    // Reads an XMP file (on the sidecar lanes, a regular file only) and applies it as "xmp" tags,
    // authoritative when the file was modified after the clip's metadata_updated_at. A missing,
    // unreadable or unparsable file throws and writes nothing.
    void ingestSidecar(const std::filesystem::path& url, const core::AssetID& assetID);
    // Distinct tags of the listed sources, ascending; empty when closed, for no sources or on any failure.
    std::vector<std::string> tagsRaw(const core::AssetID& assetID, const std::vector<TagSource>& sources);
    // Every clip's distinct tags, ascending, of the listed sources (none or empty: all). Empty when
    // closed; a failed read throws.
    std::unordered_map<core::AssetID, std::vector<std::string>>
    allTagsByAsset(const std::optional<std::vector<TagSource>>& sources);
    // Writes the clip's sidecars beside `fileURL` (for a virtual clip, its parent media file): the XMP is
    // replaced from the index when asked; the JSON sidecar is rewritten by compare-and-swap: read, merge
    // with the index's document (the index absorbs what the disk knew first), verify the file still holds
    // what was read, write; a changed file is merged again, at most SidecarWriteCAS::maxAttempts rounds.
    // A file that exists but cannot be read is never written over. Throws SidecarCASError, the build,
    // apply or file errors; the zero outcome when writeJSON is false.
    SidecarWriteCAS::Outcome writeSidecarsReportingCAS(const core::AssetID& assetID,
                                                       const std::filesystem::path& fileURL, bool writeXMP,
                                                       bool writeJSON);
    void writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL);
    void writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL, bool writeXMP,
                       bool writeJSON);

    // --- batched selection reads ---
    // A clip's latest shot-framing analysis.
    struct FrameAnalysisRow {
        std::string framing; // normally "wide", "medium", "closeup" or "ots"
        bool inMotion = false;
        std::int64_t bodyCount = 0;
        double medianBodyArea = 0; // fraction of the frame
        core::UnixTime detectedAt{};
        bool operator==(const FrameAnalysisRow&) const = default;
    };
    // The preview pane's detail sections of one clip; a part not asked for, or whose read failed, stays
    // empty (none).
    struct ClipDetailRecallBatch {
        std::vector<std::string> tags;
        std::vector<NumberedSubjectRow> jersey;
        std::vector<OCRLineRow> ocr;
        std::vector<TranscriptSegmentRow> transcript;
        std::optional<std::string> transcriptModel;
        std::optional<FrameAnalysisRow> framing;
        bool operator==(const ClipDetailRecallBatch&) const = default;
    };
    // The log inspector's reads of one clip under one profile.
    struct LogInspectorReadBatch {
        std::map<std::string, FieldValue> values;
        std::vector<AssetSubjectAppearance> confirmedSubjects;
        std::vector<std::string> subjectDisplayOrder;
        std::vector<OrphanFieldValue> orphans;
        bool operator==(const LogInspectorReadBatch&) const = default;
    };
    // The model that produced the clip's transcript; none without one or when closed. Throws on a failed
    // read.
    std::optional<std::string> transcriptModel(const core::AssetID& assetID);
    // None without a row or when closed. Throws on a failed read.
    std::optional<FrameAnalysisRow> frameAnalysis(const core::AssetID& assetID);
    // The live entities linked to the clip (any link state) or with live confirmed positive anchors in
    // it: most anchors first, then name (natural order), then id. Empty when closed or when a statement
    // cannot be prepared (entities that cannot be read drop out); a failed step throws.
    std::vector<AssetSubjectAppearance> subjectsInAsset(const core::AssetID& assetID);
    // The presence evidence of each subject of the clip, by subject id. `entities` none: the index's live
    // entities. Entities, spans or anchors whose statement cannot be prepared count as none; a failed step
    // of those reads throws. A failed reasoning read counts as no reasoning. Empty when closed.
    std::vector<core::SubjectProminence::Input>
    subjectProminenceInputs(const core::AssetID& assetID, const std::string& profileID,
                            const std::optional<std::vector<core::Entity>>& entities);
    // 0 without a row or a duration, or when closed. Throws on a failed read.
    std::int64_t clipDurationMs(const core::AssetID& assetID);
    // Each under the index's lock, so all parts see one state of the index. Neither passes an error on:
    // a failed part is recorded in IndexReadHealth under its site name and stays empty; a closed index
    // gives the empty batch.
    ClipDetailRecallBatch clipDetailRecall(const core::AssetID& assetID, bool wantsJersey, bool wantsOCR,
                                           bool wantsTranscript, bool wantsFraming);
    LogInspectorReadBatch logInspectorRead(const core::LogSelectorProfile& profile, const core::AssetID& assetID);

    // --- tag vocabulary ---------------------------------------------------------------------------
    // Tags of every source grouped without regard to case (spelled as the latest applied variant), with
    // the number of clips and the latest application; most used first, then by tag text.
    std::vector<TagEntry> fetchTagVocabulary();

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
    // Transitional: the suggestion flows still call Locked members of groups not yet split.
    friend class DatabaseClipSuggestion;
    friend class DatabaseSuggestLog;
    friend class DatabaseSuggestRequest;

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

    std::optional<core::MediaAsset> fetchAssetLocked(sqlite3* db, const core::AssetID& id);
    // Live log-field rows of the clip whose key is no field of the profile, ordered by key.
    std::vector<OrphanFieldValue> orphanFieldValuesLocked(sqlite3* db, const core::LogSelectorProfile& profile,
                                                          const core::AssetID& assetID);
    // --- sidecar read-in, renames and moves, transcript backfill ---
    bool absorbSidecarBytes(const std::string& bytes, const core::AssetID& assetID) noexcept;
    // "UPDATE assets SET url = ? WHERE id = ?"; does nothing when db is null. Throws DatabaseError.
    void updateAssetURLLocked(sqlite3* db, const core::AssetID& assetID, const std::filesystem::path& url);
    void updateAssetURL(const core::AssetID& assetID, const std::filesystem::path& url);
    // --- sidecar sync: XMP sidecar and compare-and-swap write-through ---
    // The scene, shot and take of the clip's camera metadata row; none without a row. Throws.
    struct CameraSlate {
        std::optional<std::string> scene;
        std::optional<std::string> shot;
        std::optional<std::string> take;
    };
    std::optional<CameraSlate> cameraSlateLocked(sqlite3* db, const core::AssetID& assetID);
    sidecar::XMPDocument buildXMPLocked(sqlite3* db, const core::AssetID& assetID);
    void applyStandardLogFieldsLocked(sqlite3* db, const core::AssetID& assetID, sidecar::XMPDocument& document);
    // Throwing forms of the tag reads.
    std::vector<std::string> tagsRawLocked(sqlite3* db, const core::AssetID& assetID,
                                           const std::vector<TagSource>& sources);
    bool hasTagsLocked(sqlite3* db, const core::AssetID& assetID, TagSource source);
    // The apply's writes inside the caller's transaction.
    void applyXMPLocked(sqlite3* db, const sidecar::XMPDocument& document, const core::AssetID& assetID,
                        TagSource source, bool userScalarsAuthoritative);
    // One round of the write-through: the bytes to write given what the file held. Takes the lock itself.
    std::string reconcileAndEncodeForWrite(const core::AssetID& assetID, const std::optional<std::string>& existing);
    // --- batched selection reads ---
    // None when the statement cannot be prepared; other failures throw.
    std::optional<Statement> prepareIfPossible(sqlite3* db, std::string_view sql);
    // entities(includeDeleted: false), empty when its statement cannot be prepared.
    std::vector<core::Entity> liveEntitiesLocked(sqlite3* db);
    std::optional<std::string> transcriptModelLocked(sqlite3* db, const core::AssetID& assetID);
    std::optional<FrameAnalysisRow> frameAnalysisLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<AssetSubjectAppearance> subjectsInAssetLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<core::SubjectProminence::Input>
    subjectProminenceInputsLocked(sqlite3* db, const core::AssetID& assetID, const std::string& profileID,
                                  const std::vector<core::Entity>& entities);
    std::int64_t clipDurationMsLocked(sqlite3* db, const core::AssetID& assetID);
    // The stored names of the profile's first subject field, ordered by prominence; stored order when a
    // read fails (recorded).
    std::vector<std::string> subjectDisplayOrderLocked(sqlite3* db, const core::LogSelectorProfile& profile,
                                                       const std::map<std::string, FieldValue>& values,
                                                       const core::AssetID& assetID);

    void setMetadataUpdatedAtLocked(sqlite3* db, double seconds, const core::AssetID& id) noexcept;
    Statement assetColumnStatementLocked(sqlite3* db, std::string_view column, const core::AssetID& id);
    std::optional<std::int64_t> metadataIntLocked(sqlite3* db, std::string_view column,
                                                  const core::AssetID& id);
    // --- sidecar build and apply ---
    // Binds the value, or NULL when there is none.
    static void bindTextOrNull(Statement& statement, int index, const std::optional<std::string>& value);
    static void bindInt64OrNull(Statement& statement, int index, std::optional<std::int64_t> value);
    // Readers of the build. Every failed read throws (the document decides writes).
    std::optional<std::vector<float>> fetchEmbeddingVector(sqlite3* db, const core::AssetID& assetID,
                                                           std::string_view kind, std::int64_t tMs);
    std::vector<std::pair<std::int64_t, std::vector<float>>>
    fetchSceneEmbeddings(sqlite3* db, const core::AssetID& assetID);
    std::vector<std::string> tagsRaw(sqlite3* db, const core::AssetID& assetID, std::string_view source);
    std::vector<sidecar::FaceObservation> fetchFaces(sqlite3* db, const core::AssetID& assetID);
    std::optional<sidecar::Transcript> fetchTranscript(sqlite3* db, const core::AssetID& assetID);
    std::vector<sidecar::OCRObservation> fetchOCR(sqlite3* db, const core::AssetID& assetID);
    std::optional<sidecar::ScreenTextObservation> fetchScreenTextForSidecar(sqlite3* db,
                                                                            const core::AssetID& assetID);
    std::optional<sidecar::FramingObservation> fetchFraming(sqlite3* db, const core::AssetID& assetID);
    std::vector<sidecar::NumberObservation> fetchNumbers(sqlite3* db, const core::AssetID& assetID);
    std::optional<sidecar::AestheticsObservation> aestheticsLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<sidecar::ReasoningEntry> sidecarReasoningEntriesLocked(sqlite3* db,
                                                                       const core::AssetID& assetID);
    std::vector<sidecar::DerivationEdge> fetchDerivationEdgesForSidecar(sqlite3* db,
                                                                        const core::AssetID& assetID);
    std::map<std::string, std::vector<sidecar::SubjectSpan>>
    confirmedSubjectSpansForSidecarLocked(sqlite3* db, const core::AssetID& assetID, bool includeUnconfirmed);
    std::vector<sidecar::ClipProjectRef> fetchClipProjectRefs(sqlite3* db, const core::AssetID& assetID);
    std::optional<std::vector<sidecar::Assertion>> buildAssertionsLocked(sqlite3* db,
                                                                         const core::AssetID& assetID);
    // Writers of the apply, inside its transaction; each throws on failure unless it says otherwise.
    enum class SidecarColumn; // the fixed `assets` columns the apply writes one by one
    bool assetColumnIsNullLocked(sqlite3* db, SidecarColumn column, const core::AssetID& assetID);
    void setAssetScalarLocked(sqlite3* db, SidecarColumn column, std::int64_t value,
                              const core::AssetID& assetID);
    void setAssetScalarLocked(sqlite3* db, SidecarColumn column, const std::string& value,
                              const core::AssetID& assetID);
    void clearAssetScalarLocked(sqlite3* db, SidecarColumn column, const core::AssetID& assetID);
    void setAssetClockLocked(sqlite3* db, SidecarColumn column, double clock, const core::AssetID& assetID);
    void applySidecarMediaLocked(sqlite3* db, const sidecar::MediaBlock& media, const core::AssetID& assetID);
    void fillContentKeyIfIdentityMatchesLocked(sqlite3* db, const sidecar::QuillJSON& document,
                                               const core::AssetID& assetID);
    void upsertEmbeddingLocked(sqlite3* db, const core::AssetID& assetID, std::string_view kind,
                               std::int64_t tMs, const std::string& model, const std::vector<float>& vector);
    void insertTagsLocked(sqlite3* db, const core::AssetID& assetID, const std::vector<std::string>& tags,
                          std::string_view source);
    void insertFaceLocked(sqlite3* db, const core::AssetID& assetID, const sidecar::FaceObservation& face);
    void applyScreenTextLocked(sqlite3* db, const core::AssetID& assetID,
                               const sidecar::ScreenTextObservation& screenText);
    void insertFramingLocked(sqlite3* db, const core::AssetID& assetID,
                             const sidecar::FramingObservation& framing, double now);
    void fillAestheticsIfEmptyLocked(sqlite3* db, double score, bool isUtility, const core::AssetID& assetID);
    void applyDerivationEdgesLocked(sqlite3* db, const std::vector<sidecar::DerivationEdge>& edges,
                                    bool authoritative);
    void seedConfirmedSubjectSpansLocked(sqlite3* db, const core::AssetID& assetID,
                                         const std::vector<sidecar::ClipProjectRef>& projects, double now);
    // Newest-wins per entry; a failed entry is skipped.
    void applySidecarNativeProvenanceLocked(sqlite3* db,
                                            const std::map<std::string, sidecar::FieldProvenance>& map,
                                            const core::AssetID& assetID) noexcept;
    void applySidecarAIBlockLocked(sqlite3* db, const sidecar::AIBlock& ai, const core::AssetID& assetID,
                                   bool additive);
    void applySidecarUserBlockLocked(sqlite3* db, const sidecar::UserBlock& user,
                                     const core::AssetID& assetID, bool authoritative);
    // metadata_updated_at of the clip; none without a row. Throws when the read fails.
    std::optional<double> sidecarMetadataUpdatedAtLocked(sqlite3* db, const core::AssetID& assetID);
    // Reads and decodes a sidecar file under its gate on the sidecar lanes; throws on any failure.
    static sidecar::QuillJSON readSidecarDocument(const std::filesystem::path& url);
    // user metadata scalars (mutex held)
    void setTitleLocked(sqlite3* db, const std::optional<std::string>& title, const core::AssetID& assetID);
    // None for NULL or no row; throws when the read fails.
    std::optional<std::string> metadataTextLocked(sqlite3* db, std::string_view column,
                                                  const core::AssetID& assetID);
    std::optional<sidecar::Reframe> reframeLocked(sqlite3* db, const core::AssetID& assetID);
    // 0 without a row; throws when the read fails.
    double metadataUpdatedAtLocked(sqlite3* db, const core::AssetID& assetID);
    // The provenance upsert; throws the DatabaseError of a failed statement.
    void writeNativeProvenanceLocked(sqlite3* db, std::string_view target, sidecar::LogSource source,
                                     bool confirmed, double at, const core::AssetID& assetID);
    // Adds the clip's provenance rows to `into` as they are read; throws when the statement cannot be
    // prepared or a step fails (the sidecar build leaves the whole map out then).
    void readNativeProvenanceLocked(sqlite3* db, const core::AssetID& assetID,
                                    std::map<std::string, sidecar::FieldProvenance>& into);
    // Inside the caller's transaction, if any; never throws.
    void applyNativeProvenanceLocked(sqlite3* db,
                                     const std::map<std::string, sidecar::FieldProvenance>& provenance,
                                     const core::AssetID& assetID) noexcept;
    // The clip's key; throws when the read fails (for reads that decide a write).
    std::optional<std::string> contentKeyLocked(sqlite3* db, const core::AssetID& id);
    // One asset row of a content-key group.
    struct RHMember {
        std::string id;
        std::string kind;
        std::string path;
    };
    // Rehome reads. Each throws DatabaseError when its statement fails: their answers decide writes.
    std::vector<std::string> rhColumns(sqlite3* db, const std::string& table);
    std::vector<std::string> rhOtherCols(sqlite3* db, const std::string& table);
    std::vector<std::pair<std::string, std::vector<std::string>>> contentKeyGroups(sqlite3* db);
    std::vector<RHMember> memberInfo(sqlite3* db, const std::vector<std::string>& ids);
    bool rhHasRows(sqlite3* db, const std::string& table, const std::string& assetID);
    // Rehome writes: the rows inserted or updated, 0 when the statement fails.
    std::int64_t rhCopyTable(sqlite3* db, const std::string& table, const std::vector<std::string>& others,
                             const std::string& from, const std::string& to) noexcept;
    std::int64_t rhFillColumns(sqlite3* db, const std::vector<std::string>& columns, const std::string& from,
                               const std::string& to) noexcept;
    std::vector<core::CandidateAssetInfo>
    multicamCandidateAssetInfoLocked(sqlite3* db, const std::vector<std::string>& ids);
    std::optional<core::MulticamStack> multicamStackLocked(sqlite3* db, const std::string& id);
    std::vector<core::MulticamStack::Member> stackMembers(sqlite3* db, const std::string& stackID);
    std::vector<core::MulticamStack> multicamStacksLocked(sqlite3* db, const std::vector<std::string>& ids);
    // Log fields, tags and native fields (mutex held). The guarded write answers whether the row was
    // written.
    bool writeGuardedLogFieldLocked(sqlite3* db, const core::AssetID& assetID, std::string_view key,
                                    const sidecar::LogField& field);
    std::optional<sidecar::LogField> liveLogFieldLocked(sqlite3* db, const core::AssetID& assetID,
                                                        std::string_view key);
    std::map<std::string, sidecar::LogField> liveLogFieldsLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<std::string> tagsLocked(sqlite3* db, const core::AssetID& assetID,
                                        std::optional<TagSource> source);
    void appendTagsLocked(sqlite3* db, const std::vector<std::string>& tags, const core::AssetID& assetID,
                          TagSource source);
    void deleteTagsLocked(sqlite3* db, TagSource source, const core::AssetID& assetID);
    // `column` is one of the fixed user columns of `assets`; its clock column, when it has one, takes the
    // wall clock.
    void setAssetIntFieldLocked(sqlite3* db, std::string_view column, std::optional<std::int64_t> value,
                                const core::AssetID& assetID);
    void setAssetTextFieldLocked(sqlite3* db, std::string_view column,
                                 const std::optional<std::string>& value, const core::AssetID& assetID);
    void recordNativeProvenanceLocked(sqlite3* db, std::string_view target, sidecar::LogSource source,
                                      bool confirmed, double at, const core::AssetID& assetID) noexcept;
    void stampNativeScalarClockLocked(sqlite3* db, std::string_view field, double at,
                                      const core::AssetID& assetID) noexcept;
    void setNativeIntLocked(sqlite3* db, std::string_view column, std::optional<std::int64_t> value,
                            sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    void setNativeTextLocked(sqlite3* db, std::string_view column, const std::optional<std::string>& value,
                             sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    void setNotesLocked(sqlite3* db, const std::optional<std::string>& notes, sidecar::LogSource source,
                        bool confirmed, const core::AssetID& assetID);
    void setUserKeywordsLocked(sqlite3* db, const std::vector<std::string>& keywords,
                               sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    // Stores a log-field value of a field write.
    void applyLogFieldWriteLocked(sqlite3* db, const core::FieldDef& def,
                                  const std::optional<std::string>& profileID, const FieldValue& value,
                                  sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    // Makes the clip's "log" tags equal to `want` (exact texts, blanks aside).
    void reconcileMirrorLocked(sqlite3* db, const std::vector<std::string>& want,
                               const core::AssetID& assetID);
    // db may be null (closed).
    FieldValue fieldValueLocked(sqlite3* db, const core::FieldDef& def, const core::AssetID& assetID);
    // subjects and entities (mutex held)
    std::vector<core::Entity> entitiesLocked(sqlite3* db, bool includeDeleted);
    void writeEntityLocked(sqlite3* db, const core::Entity& entity);
    bool confirmSubjectPresenceLocked(sqlite3* db, std::string_view entityID, const core::AssetID& assetID,
                                      std::optional<std::int64_t> bestTMs,
                                      const std::optional<std::string>& projectID);
    bool reconcileSubjectTagMirrorLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<SubjectLink> subjectLinksLocked(sqlite3* db, std::string_view entityID,
                                                const std::optional<std::string>& projectID,
                                                bool undecidedOnly);
    RosterAthletes rosterAthletesLocked(sqlite3* db, std::int64_t wearing);
    std::optional<core::JerseyBinding> rosterJerseyBindingLocked(sqlite3* db,
                                                                 std::string_view forAthleteName);
    std::vector<RosterMatch>
    athletesForJerseyLocked(sqlite3* db, std::int64_t number,
                            const std::optional<std::vector<std::string>>& inRosters);
    // db may be null (closed): nothing is found, and a mint throws execFailed(-1, "db closed",
    // "upsertEntity").
    std::vector<std::string> linkExistingSubjectsLocked(sqlite3* db, const std::vector<std::string>& names,
                                                        const core::AssetID& assetID,
                                                        const std::string& projectID);
    std::vector<std::string> confirmEntityLinksLocked(sqlite3* db, const std::vector<std::string>& values,
                                                      std::string_view defaultKind,
                                                      const std::vector<std::string>& kindScope,
                                                      bool resolveJersey, const core::AssetID& assetID,
                                                      const std::optional<std::string>& projectID);
    // A new entity for the text (not stored); persons take their binding and name from the rosters.
    core::Entity mintedEntityLocked(sqlite3* db, std::string_view value, std::string_view kind,
                                    std::optional<std::int64_t> jersey,
                                    const std::vector<core::Entity>& among);

    // For each chunk of at most `chunkSize` ids: prepares head + one "?" per id + tail, binds `leading`
    // then the chunk's ids, and hands every row to `row`. Any failure throws.
    void forEachIdChunkLocked(sqlite3* db, std::string_view head, std::string_view tail,
                              const std::vector<std::string>& leading, const std::vector<std::string>& ids,
                              std::size_t chunkSize, const std::function<void(Statement&)>& row);
    void forEachIdChunkLocked(sqlite3* db, std::string_view head, std::string_view tail,
                              const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                              std::size_t chunkSize, const std::function<void(Statement&)>& row);
    // Reads here throw on any failure: their results decide writes.
    std::vector<Roster> listRostersLocked(sqlite3* db);
    std::vector<RosterEntry> rosterEntriesLocked(sqlite3* db, const std::string& rosterID);
    void insertRosterLocked(sqlite3* db, const Roster& roster);
    void updateRosterLocked(sqlite3* db, const Roster& roster, core::UnixTime at);
    // Inside the caller's transaction.
    void replaceRosterEntriesLocked(sqlite3* db, const std::vector<RosterEntry>& entries,
                                    const std::string& rosterID, core::UnixTime at);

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
