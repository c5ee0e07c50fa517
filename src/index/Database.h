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
#include "index/NumberedSubjectRow.h"
#include "index/SidecarWriteCAS.h"
#include "index/Statement.h"
#include "index/StatementCache.h"
#include "index/Transaction.h"
#include "index/SubjectAutoLinkSink.h"
#include "index/SubjectLink.h"
#include "index/TagSource.h"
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
        // "BEGIN" on the open connection; rolled back unless committed.
        Transaction begin(std::string_view what) { return Transaction(connection(what)); }
        // First column of the first row; none when there is no row.
        std::optional<std::int64_t> queryInt(std::string_view sql) {
            return database_.queryIntOn(connection(sql), sql);
        }
        // Raises rosterGeneration(): the entities or rosters a cached suggestion request reads changed.
        void bumpRosterGeneration() { ++database_.rosterGeneration_; }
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

        // Transitional: the lock-holding forms of operations not yet in table classes of their own (their
        // row types are declared further down, hence the deduced return types).
        auto ocrText(const core::AssetID& assetID) {
            return database_.ocrTextLocked(connection("ocrText"), assetID);
        }
        auto transcriptSegments(const core::AssetID& assetID) {
            return database_.transcriptSegmentsLocked(connection("transcriptSegments"), assetID);
        }
        auto reasoning(const core::AssetID& assetID, const std::string& profileID) {
            return database_.reasoningLocked(connection("reasoning"), assetID, profileID);
        }
        std::map<std::string, FieldValue>
        currentValues(const core::LogSelectorProfile& profile, const core::AssetID& assetID,
                      const std::optional<std::map<std::string, FieldValue>>& given) {
            return database_.currentValuesLocked(connection("currentValues"), profile, assetID, given);
        }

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
    // The sidecar bridge's forms, under its Access: the build, the applies' writes (no transaction of
    // their own, no metadata_updated_at stamp; the caller commits or rolls back) and the row's url.
    sidecar::QuillJSON buildQuillJSON(Access& access, const core::AssetID& assetID);
    void applyQuillJSON(Access& access, const sidecar::QuillJSON& document, const core::AssetID& assetID,
                        bool additive, std::optional<bool> userScalarsAuthoritative);
    void applyXMP(Access& access, const sidecar::XMPDocument& document, const core::AssetID& assetID,
                  TagSource source, bool userScalarsAuthoritative);
    void updateAssetURL(Access& access, const core::AssetID& assetID, const std::filesystem::path& url);
    // Connection-level forms for code that holds the index: the build, and the apply's writes (no
    // transaction of their own, no metadata_updated_at stamp; the caller commits or rolls back).
    sidecar::QuillJSON buildQuillJSONLocked(sqlite3* db, const core::AssetID& assetID);
    void applyQuillJSONLocked(sqlite3* db, const sidecar::QuillJSON& document, const core::AssetID& assetID,
                              bool additive, bool authoritative);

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

    // --- sidecar sync: XMP sidecar and compare-and-swap write-through ---
    // The clip's XMP document from its row, tags (every source but "preset"), live markers and segments,
    // camera slate and standard log fields; an empty document when the clip has no row. Markers,
    // segments and log fields that cannot be read are recorded in IndexReadHealth and left out, tags
    // that cannot be read are left out. Throws execFailed(-1, "db closed", "buildXMP") when closed, and
    // the error of the row query's prepare or of the camera metadata read.
    sidecar::XMPDocument buildXMP(const core::AssetID& assetID);
    // Writes the document's title, rating, colour label, preset bundle, capture device and date, review
    // flag (0 counts as absent) and log override, stamps applied_xmp_at with the wall clock, and sets the
    // clip's tags of `source` to the subjects, all in one transaction. Authoritative: present values win
    // and the subjects replace the source's tags; otherwise values fill NULL columns and subjects are added
    // only to a clip without tags of the source. No subjects never clear tags. Throws
    // execFailed(-1, "db closed", "applyXMP") when closed and the first error (nothing written).
    void applyXMP(const sidecar::XMPDocument& document, const core::AssetID& assetID, TagSource source,
                  bool userScalarsAuthoritative);
    // Distinct tags of the listed sources, ascending; empty when closed, for no sources or on any failure.
    std::vector<std::string> tagsRaw(const core::AssetID& assetID, const std::vector<TagSource>& sources);
    // Every clip's distinct tags, ascending, of the listed sources (none or empty: all). Empty when
    // closed; a failed read throws.
    std::unordered_map<core::AssetID, std::vector<std::string>>
    allTagsByAsset(const std::optional<std::vector<TagSource>>& sources);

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
    // --- sidecar read-in, renames and moves, transcript backfill ---
    // "UPDATE assets SET url = ? WHERE id = ?"; does nothing when db is null. Throws DatabaseError.
    void updateAssetURLLocked(sqlite3* db, const core::AssetID& assetID, const std::filesystem::path& url);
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
    void appendRoster(Access& access, const std::string& rosterID, core::LogFieldSpec& fieldSpec,
                      std::vector<core::LogOptionSpec>& options, std::set<std::string>& seen);
    std::vector<core::LookupEntry> lookupEntriesLocked(sqlite3* db, const core::LookupTable& table);
    std::vector<OCRLineRow> ocrTextLocked(sqlite3* db, const core::AssetID& assetID);
    std::vector<TranscriptSegmentRow> transcriptSegmentsLocked(sqlite3* db, const core::AssetID& assetID);
    std::string suggesterTextBundleLocked(sqlite3* db, const core::AssetID& assetID);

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
