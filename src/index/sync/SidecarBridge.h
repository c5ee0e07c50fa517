#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseQuillJSON.h"
#include "index/sync/SidecarWriteCAS.h"
#include "sidecar/files/SidecarFollow.h"
#include "sidecar/format/QuillJSON.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {

// The one road between a clip's sidecar files and its index rows: the compare-and-swap write-through,
// the read-in of JSON and XMP sidecars, renames and moves that carry sidecars, and the transcript
// backfill. It does the file I/O (on the sidecar lanes, under each path's gate) and the merge; the index
// builds and applies under one Access. Every disk-versus-index merge goes through one reconcile, in one
// write transaction: build the index's document, merge, and when the disk knew something, apply and stamp.
class SidecarBridge {
public:
    explicit SidecarBridge(Database& database) : database_(database) {}

    // --- write-through ---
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

    // --- read-in ---
    // Reads the media file's JSON sidecar (its name + ".quill.json", beside it) under the sidecar's
    // gate and, when its indexed_at is later than the clip's metadata_updated_at or merging it changes
    // the index's document, applies the merge (additive, user scalars authoritative). The disk side's
    // time is the earlier of indexed_at and now(). True when the merge was applied, also when that
    // apply failed; false for a missing, unreadable or undecodable file, a clip whose document cannot
    // be built, a closed index, or nothing to take. Never throws; never writes the sidecar.
    bool ingestSidecarIfNewer(const core::AssetID& assetID, const std::filesystem::path& fileURL);
    // A clip offered to the read-in: its id and its media file (not the sidecar).
    struct SidecarIngestItem {
        core::AssetID assetID;
        std::filesystem::path fileURL;
    };
    // ingestSidecarIfNewer for a chunk of clips, answering the same per clip, in item order. Holds every
    // sidecar's gate from before the reads until after the apply; reads and decodes the files in
    // parallel on the sidecar lanes, then applies them in one transaction of the index, each clip in a
    // savepoint of its own, so a clip whose apply fails leaves only its own rows as they were. Committed
    // applies are announced as the single clip's are. The caller sizes the chunk: the index is locked
    // for the whole apply. Never throws.
    std::vector<bool> ingestSidecarsIfNewer(const std::vector<SidecarIngestItem>& items);
    // Reads the sidecar file (under its gate, on the sidecar lanes, a regular file only) and merges it
    // with the index's own document; a missing, unreadable or undecodable file throws and writes
    // nothing. The disk side's time is the earlier of its indexed_at and now(). A clip the index does not
    // know gets the document unmerged; any other failed build read throws.
    void ingestQuillJSON(const std::filesystem::path& url, const core::AssetID& assetID);
    // Reads as above, then the hash-guarded apply.
    DatabaseQuillJSON::QuillJSONApplyResult ingestQuillJSON(const std::filesystem::path& url,
                                                   const core::AssetID& assetID,
                                                   const std::optional<std::string>& expectedSourceHash);
    // Builds the document, then under the target's gate rewrites the file keeping its foreign keys and
    // assertions. A target that exists but cannot be read fails the export (nothing written).
    void exportQuillJSON(const core::AssetID& assetID, const std::filesystem::path& url);

    // --- XMP ---
    // Builds and renders the clip's XMP and replaces `url` with it (under the path's gate, on the sidecar
    // lanes). Throws the build's, the lane's or the file system's error.
    void exportSidecar(const core::AssetID& assetID, const std::filesystem::path& url);
    // Reads an XMP file (on the sidecar lanes, a regular file only) and applies it as "xmp" tags,
    // authoritative when the file was modified after the clip's metadata_updated_at. A missing,
    // unreadable or unparsable file throws and writes nothing.
    void ingestSidecar(const std::filesystem::path& url, const core::AssetID& assetID);

    // --- renames and moves ---
    using SidecarMoveOperation = Database::SidecarMoveOperation;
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
    // error (core::FileError, or core::IOLanes::Failure when the volume does not answer) with nothing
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

    // --- transcript backfill ---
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

private:
    // The merge of the disk's document into the index's, decided and applied inside the caller's
    // transaction. Any failed read or write throws: nothing is decided on a guess.
    struct Reconcile {
        sidecar::QuillJSON own;
        sidecar::QuillJSON merged;
        bool needsApply = false;
        static Reconcile decide(Database::Access& access, const core::AssetID& assetID,
                                const sidecar::QuillJSON& disk);
        void apply(Database::Access& access, const core::AssetID& assetID) const;
    };
    // One round of the write-through: the bytes to write given what the file held.
    std::string reconcileAndEncodeForWrite(const core::AssetID& assetID, const std::optional<std::string>& existing);
    // What one clip's reconcile inside a chunk's transaction did.
    struct SavepointOutcome {
        bool taken = false;           // needed an apply (also when the apply failed)
        bool applied = false;         // its rows changed, pending the chunk's commit
        bool transactionLost = false; // its failure needs the whole transaction rolled back
    };
    // `savepoint` false (a chunk of one clip): the transaction stands in for the savepoint, so any
    // failure asks for the transaction to be rolled back.
    static SavepointOutcome absorbInSavepoint(Database::Access& access, const sidecar::QuillJSON& disk,
                                              const core::AssetID& assetID, bool savepoint) noexcept;

    Database& database_;
};

} // namespace quillon::index
