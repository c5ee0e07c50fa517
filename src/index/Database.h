#pragma once

#include "core/suggestions/AIAttempt.h"
#include "core/models/ArtifactTier.h"
#include "core/common/AssetID.h"
#include "core/recyclebin/BinFileOutcome.h"
#include "core/recyclebin/BinItem.h"
#include "core/recyclebin/BinReferenceReport.h"
#include "core/projects/ClipProject.h"
#include "core/suggestions/ClipSuggestion.h"
#include "core/media/DeepMediaInfo.h"
#include "core/subjects/Entity.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/palette/LookupEntry.h"
#include "core/palette/LookupTable.h"
#include "core/media/MediaAsset.h"
#include "core/multicam/MulticamGrouping.h"
#include "core/multicam/MulticamStack.h"
#include "core/timeline/ProposedSegment.h"
#include "core/suggestions/SampledFrameRecord.h"
#include "core/timeline/SegmentRejectionLedger.h"
#include "core/timeline/SegmentReviewDecision.h"
#include "core/timeline/SegmentReviewItem.h"
#include "core/subjects/SubjectProminence.h"
#include "core/media/SlowMotionVerdict.h"
#include "core/time/UnixTime.h"
#include "core/projects/VaultManifest.h"
#include "index/AssetSubjectAppearance.h"
#include "index/DatabaseError.h"
#include "index/DatabaseWatch.h"
#include "index/FieldWrite.h"
#include "index/LogSuggestion.h"
#include "index/Migrations.h"
#include "index/SidecarWriteCAS.h"
#include "index/Statement.h"
#include "index/StatementCache.h"
#include "index/SubjectAutoLinkSink.h"
#include "index/SubjectLink.h"
#include "index/TagSource.h"
#include "index/TagVocabulary.h"
#include "index/VirtualClipRow.h"
#include "index/WALCheckpointOutcome.h"
#include "sidecar/format/BinState.h"
#include "sidecar/format/ClipReasoning.h"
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
                            std::size_t chunkSize, const std::function<void(Statement&)>& row);
        void forEachIdChunk(std::string_view head, std::string_view tail,
                            const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                            std::size_t chunkSize, const std::function<void(Statement&)>& row);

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

    // Moves one file to a new path; throws on failure. Empty: SidecarFollow::moveSafely (never replaces).
    using SidecarMoveOperation =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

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

    // --- AI reasoning records: one row per clip and logging profile, and the clips' reset markers ---
    // A clip's stored record for one profile. An undecodable payload reads as no reasoning, an
    // undecodable frame list as no frames.
    struct StoredReasoning {
        std::string status;
        std::optional<sidecar::ClipReasoning> reasoning;
        std::optional<std::string> error;
        std::optional<std::string> model;
        core::UnixTime createdAt{};
        std::optional<std::string> rawReply;
        std::optional<std::string> trace;
        std::optional<std::string> provider;
        std::vector<core::SampledFrameRecord> sampledFrames;
        bool operator==(const StoredReasoning&) const = default;
    };
    struct ReasoningStatusRow {
        std::string status;
        std::optional<std::string> error;
        bool operator==(const ReasoningStatusRow&) const = default;
    };
    struct ReasoningStats {
        std::int64_t ok = 0;
        std::int64_t failed = 0;
        bool operator==(const ReasoningStats&) const = default;
    };
    struct FramesAndProvider {
        std::vector<core::SampledFrameRecord> frames;
        std::optional<std::string> provider;
        bool operator==(const FramesAndProvider&) const = default;
    };
    // Clip ids per statement of the batched reasoning reads (the frame read uses kChunkSize).
    static constexpr std::size_t kReasoningChunkSize = 500;

    // Writes (replace the clip's whole record for the profile; the last store wins). created_at is the
    // time in whole seconds, truncated. Do nothing when closed; a time that cannot be held in whole
    // seconds throws bindFailed and writes nothing.
    void storeReasoning(const core::AssetID& assetID, const std::string& profileID,
                        const sidecar::ClipReasoning& reasoning, const std::optional<std::string>& model,
                        const std::optional<std::string>& rawReply, const std::optional<std::string>& trace,
                        const std::optional<std::string>& provider,
                        const std::vector<core::SampledFrameRecord>& sampledFrames, core::UnixTime at);
    void storeReasoningFailure(const core::AssetID& assetID, const std::string& profileID,
                               const std::string& error, const std::optional<std::string>& model,
                               const std::optional<std::string>& rawReply,
                               const std::optional<std::string>& trace,
                               const std::optional<std::string>& provider,
                               const std::vector<core::SampledFrameRecord>& sampledFrames, core::UnixTime at);
    // Sets the trace (NULL for none) and, when given, the raw reply of an existing record.
    void updateReasoningTrace(const core::AssetID& assetID, const std::string& profileID,
                              const std::optional<std::string>& trace,
                              const std::optional<std::string>& rawReply);
    void clearReasoning(const core::AssetID& assetID, const std::string& profileID);
    // Raises the clip's reset marker to the time rounded up to a whole second; never moves it back.
    void markAIReset(const core::AssetID& assetID, core::UnixTime at);

    // Reads. None / empty when closed. Never throw: a failed read is recorded in IndexReadHealth
    // ("reasoning.forAsset", "reasoning.resetMarkers") and answers with what was read before it (none
    // for the record).
    std::optional<StoredReasoning> reasoning(const core::AssetID& assetID, const std::string& profileID);
    // Clip id text -> reset time (whole seconds).
    std::map<std::string, core::UnixTime> aiResetMarkers();
    // The same two reads for callers that record a failure under their own site (the journal replay):
    // a failed prepare or step throws.
    std::optional<StoredReasoning> fetchReasoning(const core::AssetID& assetID, const std::string& profileID);
    std::map<std::string, core::UnixTime> fetchAIResetMarkers();
    // The clip's records that travel in its sidecar, by profile id: decodable "ok" records and
    // permanent failures (as "failed_permanent").
    std::vector<sidecar::ReasoningEntry> reasoningEntriesForSidecar(const core::AssetID& assetID);
    // Applies sidecar entries in order, each where the clip has no record for its profile or one
    // strictly older than the entry; stops at the first error (earlier entries stay written). An entry
    // whose time cannot be held in whole seconds is passed over. Writes nothing when closed.
    void fillReasoningIfEmptyOrOlder(const std::vector<sidecar::ReasoningEntry>& entries,
                                     const core::AssetID& assetID);
    // Batched reads over a clip list (chunks of kReasoningChunkSize ids, kChunkSize for the frames).
    ReasoningStats reasoningStats(const std::string& profileID, const std::vector<core::AssetID>& assetIDs);
    std::set<core::AssetID> assetIDsWithRestorableReasoning(const std::string& profileID,
                                                            const std::vector<core::AssetID>& assetIDs);
    std::unordered_map<core::AssetID, ReasoningStatusRow>
    reasoningStatusByAsset(const std::string& profileID, const std::vector<core::AssetID>& assetIDs);
    // Only the clips whose stored frame list is not empty.
    std::unordered_map<core::AssetID, FramesAndProvider>
    sampledFramesAndProvider(const std::string& profileID, const std::vector<core::AssetID>& assetIDs);
    // Distinct clips of the project (by content key through project_members) with a record of any
    // status made strictly after `since`. 0 when closed.
    std::int64_t countFreshReasoningSince(const std::string& projectID, core::UnixTime since);

    // --- cloud screen text: the part of the text-recognition store the journal replay needs ---
    struct CloudScreenTextOutcome {
        enum class Kind { rejectedByHigherTier, stored, empty };
        Kind kind = Kind::empty;
        std::int64_t lines = 0;                         // stored
        std::optional<core::ArtifactTier> tier;         // rejectedByHigherTier: the outranking tier
        std::optional<core::ArtifactTier> previousBest; // stored: best tier before the write
        bool operator==(const CloudScreenTextOutcome&) const = default;
    };
    // Newest detected_at of the clip's ocr_text rows of the tier or above; none when there is none or
    // when closed. Throws on a failed read.
    std::optional<core::UnixTime> newestOCRStamp(const core::AssetID& assetID,
                                                 core::ArtifactTier tierAtLeast);
    // Splits the text into trimmed, non-empty lines (repeats that differ only in case dropped) and
    // replaces the clip's cloud-tier lines with them in one transaction; text without a line is
    // `empty` and touches nothing. A closed index throws execFailed(-1, "db closed", ...).
    CloudScreenTextOutcome upsertCloudScreenText(const std::string& text, const core::AssetID& assetID,
                                                 const std::string& engine, core::UnixTime at);

    // --- reset of AI-derived rows: one statement each, the number of rows deleted; 0 when closed ---
    std::int64_t clearAllReasoning(const core::AssetID& assetID);
    // jersey_detections, then numbered_subjects (two statements).
    std::int64_t clearJerseyEvidence(const core::AssetID& assetID);
    std::int64_t clearAllSubjectSpans(const core::AssetID& assetID);
    std::int64_t clearSubjectLinks(const core::AssetID& assetID);
    std::int64_t clearIdentityConflicts(const core::AssetID& assetID);
    std::int64_t clearDigestSuggestions(const core::AssetID& assetID);
    // What an AI run left of the clip, under sixteen fixed keys in a fixed order. A count whose step
    // fails reads 0; a count that cannot be prepared throws. All zeros when closed.
    std::vector<std::pair<std::string, std::int64_t>> abResetResidue(const core::AssetID& assetID);

    // --- project digest: the raw reply per project and the field proposals per clip ---
    // Project ids are stored lower-cased.
    struct ProjectDigestRecord {
        std::string rawReply;
        std::optional<std::string> model;
        core::UnixTime createdAt{};
        bool operator==(const ProjectDigestRecord&) const = default;
    };
    struct DigestSuggestionRow {
        std::string projectID;
        core::AssetID assetID;
        std::string fieldKey;
        std::optional<std::string> currentValue;
        std::string suggestedValue;
        std::optional<std::string> why;
        bool operator==(const DigestSuggestionRow&) const = default;
    };
    // Does nothing when closed; throws on a failed statement.
    void storeProjectDigest(const std::string& projectID, const std::string& rawReply,
                            const std::optional<std::string>& model, core::UnixTime at);
    // None when closed or without a row; a failed read throws (its reader records and degrades).
    std::optional<ProjectDigestRecord> projectDigestRecord(const std::string& projectID);
    // Replaces every proposal of the project (the rows' own projectID is not used) in one
    // transaction: the first failed statement throws and the old proposals stay. Does nothing when
    // closed.
    void replaceDigestSuggestions(const std::string& projectID, const std::vector<DigestSuggestionRow>& rows,
                                  core::UnixTime at);
    // The clip's proposals by project id, then field key; empty when closed. A failed read throws, so
    // the suggestion engine records it instead of taking a part for the whole.
    std::vector<DigestSuggestionRow> digestSuggestions(const core::AssetID& assetID);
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

    // --- rejected suggestion values ---------------------------------------------------------------
    struct RejectedFieldValueRow {
        core::AssetID assetID;
        std::string fieldKey;
        std::string value; // as the latest rejection wrote it
        core::UnixTime rejectedAt{};
        bool operator==(const RejectedFieldValueRow&) const = default;
    };
    static constexpr std::int64_t maxRejectedFieldValuesPerAsset = 20;
    // Records one rejection per clip, field and value without regard to case (trimmed; blanks ignored),
    // then keeps the clip's 20 latest.
    void rejectFieldValue(const core::AssetID& assetID, std::string_view fieldKey, std::string_view value,
                          core::UnixTime at);
    // Newest first; empty when closed.
    std::vector<RejectedFieldValueRow> rejectedFieldValues(const core::AssetID& assetID);
    // Rows deleted; 0 when closed.
    std::int64_t clearRejectedFieldValues(const core::AssetID& assetID);

    // --- AI attempts ledger -------------------------------------------------------------------------
    // A pass's last attempt on a file and the in-flight dispatch state. Times given as none are the
    // index clock's.
    struct AIAttemptRow {
        std::string path;
        std::string kind;
        std::int64_t size = 0;
        double mtime = 0;
        std::string paramsToken;
        std::string outcome; // empty while the row carries dispatch state only
        double attemptedAt = 0;
        std::optional<std::string> state, engine, runRef, detail;
        std::optional<double> updatedAt;
        std::optional<core::AIAttemptOutcome> typedOutcome() const;
        std::optional<core::AIAttemptDispatchState> typedState() const;
        bool operator==(const AIAttemptRow&) const = default;
    };
    // The row before the write (none for a first attempt or a closed index).
    std::optional<AIAttemptRow> recordAIAttempt(const core::AIAttemptRecord& record,
                                                std::optional<core::UnixTime> attemptedAt = std::nullopt);
    std::optional<AIAttemptRow>
    markAIAttemptTerminal(const core::AIAttemptRecord& record, const std::optional<std::string>& detail,
                          std::optional<core::UnixTime> attemptedAt = std::nullopt);
    // Never throws: none for no row, a closed index or a failed read.
    std::optional<AIAttemptRow> aiAttempt(const std::string& path, const std::string& kind);
    std::vector<AIAttemptRow> aiAttempts(const std::vector<std::string>& paths);
    std::vector<AIAttemptRow> aiAttempts(const std::string& runRef);
    std::int64_t deleteAIAttempts(const std::vector<std::pair<std::string, std::string>>& keys);
    std::int64_t clearAIAttempts(const core::AssetID& assetID);
    std::int64_t aiAttemptCount();
    void markAIAttemptQueued(const std::string& path, const std::string& kind, const std::string& engine,
                             const std::string& runRef, std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptEvidenceReady(const std::string& path, const std::string& kind,
                                    std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptDispatched(const std::string& path, const std::string& kind,
                                 const std::optional<std::string>& engine,
                                 std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptRequeued(const std::string& path, const std::string& kind,
                               const std::optional<std::string>& detail,
                               std::optional<core::UnixTime> at = std::nullopt);
    void clearAIAttemptState(const std::string& path, const std::string& kind,
                             std::optional<core::UnixTime> at = std::nullopt);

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

    // --- suggestion request and on-device suggester ---
    // One line of text read on screen in a clip.
    struct OCRLineRow {
        std::string text;
        double confidence = 0;
        std::int64_t tMs = 0;
        std::int64_t framesSeen = 0;
        core::UnixTime detectedAt{};
        core::ArtifactTier tier = core::ArtifactTier::onDeviceModel;
        std::optional<std::string> engine;
        bool operator==(const OCRLineRow&) const = default;
    };
    struct TranscriptSegmentRow {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        std::string text;
        bool operator==(const TranscriptSegmentRow&) const = default;
    };
    // A player whose jersey number a clip's screen text shows next to the name.
    struct JerseyNamePair {
        std::int64_t number = 0;
        std::string name;
        bool operator==(const JerseyNamePair&) const = default;
    };
    // The clip's screen-text lines of its highest stored tier: most frames seen first, then higher
    // confidence, then text. Throws on a failed read and execFailed(-1, "db closed", ...) when closed.
    std::vector<OCRLineRow> ocrText(const core::AssetID& assetID);
    // The clip's transcript by start time. Throws as ocrText.
    std::vector<TranscriptSegmentRow> transcriptSegments(const core::AssetID& assetID);
    // Title, notes, tags, transcript segments and best-tier screen-text lines of the clip, one part per
    // line, white-space runs as one space, blank parts left out; empty when the clip has none. Throws
    // as ocrText.
    std::string suggesterTextBundle(const core::AssetID& assetID);

    // The suggestion schema of a profile, its people fields enriched with the cast's entities (all when
    // `castScope` is none), the rosters bound to their lookup tables and the brief's names. The last
    // request is kept and returned again while the inputs and rosterGeneration() are unchanged. Throws
    // when the entities or a roster's entries cannot be read (the previous cached request stays), and
    // execFailed(-1, "db closed", "buildLogSuggestRequest") when it must read and the index is closed.
    core::LogSuggestRequest buildLogSuggestRequest(const core::LogSelectorProfile& profile,
                                                   const std::optional<std::set<std::string>>& castScope,
                                                   const std::vector<std::string>& briefEntityNames);
    // The table's entries; a roster-backed table gives one entry per distinct player name with every
    // number the name wears. Throws when the roster's entries cannot be read (or the index is closed).
    std::vector<core::LookupEntry> lookupEntries(const core::LookupTable& table);
    // Players of the profile's players fields whose numbers the clip's screen text shows beside their
    // names, each (number, name) once. Failed reads are recorded in IndexReadHealth and read as empty.
    std::vector<JerseyNamePair> jerseyNamePairs(const core::LogSelectorProfile& profile,
                                                const core::AssetID& assetID);
    // On-device proposals for the clip's empty players, single-select and multi-select fields: players
    // first, then the select fields, each in request order. `currentValues` none: read from the index.
    // Throws when the request, the current values, the jersey numbers or the text cannot be read;
    // the screen-text, lookup-entry and number-resolution reads degrade (recorded in IndexReadHealth).
    std::vector<LogSuggestion>
    suggestLog(const core::LogSelectorProfile& profile, const core::AssetID& assetID,
               const std::optional<std::set<std::string>>& castScope,
               const std::optional<std::map<std::string, FieldValue>>& currentValues);

    // --- clip suggestions ---
    // The suggestion of one clip for one profile. `currentValues` / `rejectedRows` none: read from the
    // index. Throws when the current values or the on-device suggestions cannot be read; the clip's
    // record, the request, the capture date, the digest rows and the rejected values degrade (recorded
    // in IndexReadHealth). All reads run under one hold of the index.
    core::ClipSuggestion suggestClip(const core::LogSelectorProfile& profile, const core::AssetID& assetID,
                                     const std::optional<sidecar::ClipReasoning>& reasoning,
                                     double minConfidence,
                                     const std::optional<std::set<std::string>>& castScope,
                                     const std::vector<std::string>& briefEntityNames,
                                     const std::optional<std::map<std::string, FieldValue>>& currentValues,
                                     const std::optional<std::vector<RejectedFieldValueRow>>& rejectedRows);
    // The slow-motion verdict of the clip's stored frame rate; none without a rate in (0, 1000].
    // Never throws.
    std::optional<core::SlowMotionVerdict> slomoVerdict(const core::AssetID& assetID);
    // The clip has a screen-text line, a transcript row or a numbered subject. False when closed; a
    // statement that cannot be prepared throws.
    bool hasClipSuggestEvidence(const core::AssetID& assetID);
    // The stored deep probe record; none when closed, without a row, or when it does not decode. A
    // failed read throws.
    std::optional<core::DeepMediaInfo> deepMediaInfo(const core::AssetID& assetID);
    // The stored basic-metadata JSON; none when closed, without a row or on any failure.
    std::optional<std::string> basicJSON(const core::AssetID& assetID);
    // The stored capture date; none when closed or without one. A failed read throws.
    std::optional<core::UnixTime> captureDate(const core::AssetID& assetID);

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

    // --- clip suggestions ---
    std::vector<LogSuggestion>
    suggestLogLocked(sqlite3* db, const core::LogSelectorProfile& profile, const core::AssetID& assetID,
                     const std::optional<std::set<std::string>>& castScope,
                     const std::optional<std::map<std::string, FieldValue>>& currentValues);
    std::vector<DigestSuggestionRow> digestSuggestionsLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<RejectedFieldValueRow> rejectedFieldValuesLocked(sqlite3* db, const core::AssetID& assetID);
    std::optional<core::SlowMotionVerdict> slomoVerdictLocked(sqlite3* db, const core::AssetID& assetID);
    std::optional<core::DeepMediaInfo> deepMediaInfoLocked(sqlite3* db, const core::AssetID& assetID);
    std::optional<std::string> basicJSONLocked(sqlite3* db, const core::AssetID& assetID) noexcept;
    std::optional<core::UnixTime> captureDateLocked(sqlite3* db, const core::AssetID& assetID);
    // The given current values, else every profile field's value read from the index (a failure throws).
    std::map<std::string, FieldValue>
    currentValuesLocked(sqlite3* db, const core::LogSelectorProfile& profile, const core::AssetID& assetID,
                        const std::optional<std::map<std::string, FieldValue>>& given);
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
    void pruneRejectedFieldValuesLocked(sqlite3* db, const core::AssetID& assetID);
    double clockSeconds(std::optional<core::UnixTime> at) const;
    std::optional<AIAttemptRow> aiAttemptLocked(sqlite3* db, const std::string& path,
                                                const std::string& kind) noexcept;
    std::optional<AIAttemptRow> recordAIAttemptLocked(sqlite3* db, const core::AIAttemptRecord& record,
                                                      std::optional<core::UnixTime> attemptedAt);
    void markAIAttemptLocked(const std::string& path, const std::string& kind, std::string_view state,
                             const std::optional<std::string>& engine,
                             const std::optional<std::string>& runRef,
                             const std::optional<std::string>& detail, std::optional<core::UnixTime> at);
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
    void fillSidecarReasoningLocked(sqlite3* db, const std::vector<sidecar::ReasoningEntry>& entries,
                                    const core::AssetID& assetID);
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
    // --- suggestion request and on-device suggester ---
    struct CachedSuggestRequest {
        core::LogSelectorProfile profile;
        std::int64_t gen = 0;
        std::optional<std::set<std::string>> castScope;
        std::vector<std::string> briefEntityNames;
        core::LogSuggestRequest request;
    };
    std::optional<CachedSuggestRequest> cachedSuggestRequest_;
    core::LogSuggestRequest
    buildLogSuggestRequestLocked(const core::LogSelectorProfile& profile,
                                 const std::optional<std::set<std::string>>& castScope,
                                 const std::vector<std::string>& briefEntityNames);
    // Adds one roster's players to a people field: options (new names only), codes and detail lines.
    void appendRoster(sqlite3* db, const std::string& rosterID, core::LogFieldSpec& fieldSpec,
                      std::vector<core::LogOptionSpec>& options, std::set<std::string>& seen);
    std::vector<core::LookupEntry> lookupEntriesLocked(sqlite3* db, const core::LookupTable& table);
    std::vector<OCRLineRow> ocrTextLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<TranscriptSegmentRow> transcriptSegmentsLocked(sqlite3* db, const core::AssetID& assetID);
    std::string suggesterTextBundleLocked(sqlite3* db, const core::AssetID& assetID);
    // Reads that throw on failure; none / empty when there is no row.
    std::optional<Roster> rosterLocked(sqlite3* db, const std::string& id);
    std::vector<NumberedSubjectRow> numberedSubjectsLocked(sqlite3* db, const core::AssetID& assetID);
    // resolveLookup for a jersey number written in decimal.
    std::vector<core::LookupHit> resolveJerseyLocked(sqlite3* db, const core::LookupTable& table,
                                                     std::int64_t number);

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

    void upsertReasoningLocked(sqlite3* db, const core::AssetID& assetID, const std::string& profileID,
                               std::string_view status, const std::optional<std::string>& payload,
                               const std::optional<std::string>& error,
                               const std::optional<std::string>& model,
                               const std::optional<std::string>& rawReply,
                               const std::optional<std::string>& trace,
                               const std::optional<std::string>& provider,
                               const std::optional<std::string>& sampledFrames, std::int64_t createdAt);
    std::optional<StoredReasoning> reasoningLocked(sqlite3* db, const core::AssetID& assetID,
                                                   const std::string& profileID);
    // Adds the reset markers to `into` as they are read; throws when the read fails.
    void readAIResetMarkersLocked(sqlite3* db, std::map<std::string, core::UnixTime>& into);
    // Access::forEachIdChunk on the held lock, for code not yet on Access (db is the open connection).
    void forEachIdChunkLocked(sqlite3* db, std::string_view head, std::string_view tail,
                              const std::vector<std::string>& leading, const std::vector<std::string>& ids,
                              std::size_t chunkSize, const std::function<void(Statement&)>& row);
    void forEachIdChunkLocked(sqlite3* db, std::string_view head, std::string_view tail,
                              const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                              std::size_t chunkSize, const std::function<void(Statement&)>& row);
    std::optional<core::ArtifactTier> bestOCRTierLocked(sqlite3* db, const core::AssetID& assetID);
    std::int64_t abDelete(sqlite3* db, std::string_view sql, const core::AssetID& assetID);
    std::int64_t abCount(sqlite3* db, std::string_view sql, const core::AssetID& assetID);
    std::int64_t abCountAIAttempts(sqlite3* db, const core::AssetID& assetID);
    // abDelete under the lock; 0 when closed.
    std::int64_t abDeleteGuarded(std::string_view sql, const core::AssetID& assetID);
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
    std::vector<DatabaseChange> pendingChanges_; // under mutex_, until the lock is released
    DatabaseWatch watch_;
};

} // namespace quillon::index
