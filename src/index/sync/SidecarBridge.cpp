// Writing a clip's sidecars from the index and reading them back into it.
#include "index/sync/SidecarBridge.h"

#include "core/concurrency/BlockingWorkPool.h"
#include "core/platform/FileError.h"
#include "identity/DecodingError.h"
#include "index/db/IndexReadHealth.h"
#include "index/sync/SidecarCASError.h"
#include "index/tables/clips/DatabaseXMP.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarFileIO.h"
#include "sidecar/files/SidecarIO.h"
#include "sidecar/files/SidecarPaths.h"
#include "sidecar/merge/SidecarMerge.h"
#include "sidecar/xmp/XMPReader.h"
#include "sidecar/xmp/XMPWriter.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillon::index {

namespace {

using sidecar::QuillJSON;
using sidecar::SidecarFileIO;

// The file's bytes; none only when nothing is there. A file that is there but cannot be read (or a
// lane that failed) throws: writing over it unmerged would lose what it holds.
std::optional<std::string> readBaseline(const std::filesystem::path& url) {
    auto outcome = SidecarFileIO::read(url);
    switch (outcome.kind) {
    case SidecarFileIO::ReadOutcome::Kind::absent:
        return std::nullopt;
    case SidecarFileIO::ReadOutcome::Kind::failed:
        throw core::FileError::failed("read sidecar (" + outcome.failure + ")", url, EIO);
    case SidecarFileIO::ReadOutcome::Kind::bytes:
        break;
    }
    return std::move(outcome.bytes);
}

// The bytes of a file that must be there (on the sidecar lanes, a regular file only); a missing or
// unreadable file throws.
std::string readRequired(const std::filesystem::path& url, const std::string& what) {
    auto outcome = SidecarFileIO::read(url);
    switch (outcome.kind) {
    case SidecarFileIO::ReadOutcome::Kind::absent:
        throw core::FileError::failed(what, url, ENOENT);
    case SidecarFileIO::ReadOutcome::Kind::failed:
        throw core::FileError::failed(what + " (" + outcome.failure + ")", url, EIO);
    case SidecarFileIO::ReadOutcome::Kind::bytes:
        break;
    }
    return std::move(outcome.bytes);
}

// Reads and decodes a sidecar file under its gate; throws on any failure.
QuillJSON readSidecarDocument(const std::filesystem::path& url) {
    std::string bytes;
    {
        core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), {url.string()});
        bytes = readRequired(url, "read sidecar");
    }
    return QuillJSON::decode(bytes);
}

} // namespace

// --- the one reconcile -------------------------------------------------------------------------------

SidecarBridge::Reconcile SidecarBridge::Reconcile::decide(Database::Access& access, const core::AssetID& assetID,
                                                          const QuillJSON& disk) {
    Database& database = access.database();
    Reconcile out;
    out.own = DatabaseQuillJSON::buildQuillJSON(access, assetID);
    // The decision to write rests on this stamp: a failed read throws.
    const double indexTime = DatabaseUserScalars::metadataUpdatedAt(access, assetID);
    // A sidecar stamped in the future (a wrong clock elsewhere, a hand edit) counts as written now, so
    // it cannot win every later merge.
    const double diskTime = std::min(core::unixSeconds(disk.indexedAt), database.nowSeconds());
    out.merged = sidecar::reconcileQuillJSON(out.own, indexTime, disk, diskTime);
    out.needsApply = indexTime < diskTime || !out.merged.contentEquals(out.own);
    return out;
}

void SidecarBridge::Reconcile::apply(Database::Access& access, const core::AssetID& assetID) const {
    DatabaseQuillJSON::applyQuillJSON(access, merged, assetID, true, true);
    access.setMetadataUpdatedAt(core::unixSeconds(merged.indexedAt), assetID);
}

// --- write-through -----------------------------------------------------------------------------------

std::string SidecarBridge::reconcileAndEncodeForWrite(const core::AssetID& assetID,
                                                      const std::optional<std::string>& existing) {
    std::optional<QuillJSON> disk;
    if (existing) {
        try {
            disk = QuillJSON::decode(*existing);
        } catch (const identity::DecodingError&) {
            // Not a sidecar document: the index's document goes over it, its foreign keys kept.
        }
    }
    // Build, decide, apply and stamp in one transaction under one hold of the lock, so no edit slips
    // between the build and the apply.
    Database::Access access(database_);
    if (!disk)
        return QuillJSON::encodePreservingUnknownKeys(DatabaseQuillJSON::buildQuillJSON(access, assetID),
                                                      existing);
    Transaction transaction = access.begin("reconcileSidecar");
    const Reconcile reconcile = Reconcile::decide(access, assetID, *disk);
    if (reconcile.needsApply) reconcile.apply(access, assetID);
    transaction.commit();
    if (reconcile.needsApply) DatabaseQuillJSON::announceApplied(access, assetID);
    return QuillJSON::encodePreservingUnknownKeys(reconcile.merged, existing);
}

SidecarWriteCAS::Outcome SidecarBridge::writeSidecarsReportingCAS(const core::AssetID& assetID,
                                                                  const std::filesystem::path& fileURL,
                                                                  bool writeXMP, bool writeJSON) {
    if (writeXMP) {
        if (const auto xmpURL = sidecar::SidecarPaths::xmpURLForAssetID(assetID.rawValue(), fileURL)) {
            std::string bytes = sidecar::XMPWriter::render(DatabaseXMP(database_).buildXMP(assetID));
            core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), {xmpURL->string()});
            SidecarFileIO::atomicWrite(std::move(bytes), *xmpURL);
        }
    }
    if (!writeJSON) return {};

    const auto jsonURL = sidecar::SidecarPaths::quillJSONURLForAssetID(assetID.rawValue(), fileURL);
    if (!jsonURL) throw core::FileError::failed("name the sidecar of " + assetID.rawValue(), fileURL, EINVAL);
    const std::string path = jsonURL->string();
    core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), {path});

    const std::optional<std::string> baseline = readBaseline(*jsonURL);
    SidecarWriteCAS::Outcome outcome;
    outcome.retainedDigest = SidecarWriteCAS::digest(baseline);
    std::string bytes = reconcileAndEncodeForWrite(assetID, baseline);
    outcome.attempts = 1;
    std::optional<std::string> expected = baseline;

    for (;;) {
        if (const auto hook = SidecarWriteCAS::raceWindowHookForTesting()) hook(*jsonURL, outcome.attempts);
        if (!expected) break; // no file at the start: nothing to verify
        auto found = SidecarFileIO::read(*jsonURL);
        if (found.kind != SidecarFileIO::ReadOutcome::Kind::bytes)
            throw SidecarCASError::baselineVanished(path);
        if (SidecarWriteCAS::digest(found.bytes) == SidecarWriteCAS::digest(expected)) break;
        if (outcome.attempts >= SidecarWriteCAS::maxAttempts)
            throw SidecarCASError::retriesExhausted(path, outcome.attempts);
        expected = std::move(found.bytes);
        bytes = reconcileAndEncodeForWrite(assetID, expected);
        outcome.mismatches = outcome.attempts;
        ++outcome.attempts;
    }

    outcome.writtenDigest = SidecarWriteCAS::digest(bytes);
    SidecarFileIO::atomicWrite(std::move(bytes), *jsonURL);
    return outcome;
}

void SidecarBridge::writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL) {
    writeSidecarsReportingCAS(assetID, fileURL, true, true);
}

void SidecarBridge::writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL,
                                  bool writeXMP, bool writeJSON) {
    writeSidecarsReportingCAS(assetID, fileURL, writeXMP, writeJSON);
}

// --- read-in -----------------------------------------------------------------------------------------

bool SidecarBridge::ingestSidecarIfNewer(const core::AssetID& assetID, const std::filesystem::path& fileURL) {
    return ingestSidecarsIfNewer({{assetID, fileURL}}).front();
}

std::vector<bool> SidecarBridge::ingestSidecarsIfNewer(const std::vector<SidecarIngestItem>& items) {
    std::vector<bool> taken(items.size(), false);
    if (items.empty()) return taken;
    try {
        // Always the sidecar of the file given, whatever the clip id says.
        std::vector<std::filesystem::path> urls;
        urls.reserve(items.size());
        for (const auto& item : items)
            urls.push_back(sidecar::SidecarPaths::quillJSONURL(item.fileURL));
        std::vector<std::string> paths;
        paths.reserve(urls.size());
        for (const auto& url : urls)
            paths.push_back(url.string());
        // Held from before the reads until after the apply: a write-through of these sidecars in this
        // process starts only afterwards and then merges with the updated index.
        core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), std::move(paths));

        const auto readDocument = [](const std::filesystem::path& url) -> std::optional<QuillJSON> {
            try {
                const std::optional<std::string> bytes = SidecarFileIO::readIfPresent(url);
                if (bytes) return QuillJSON::decode(*bytes);
            } catch (...) {
                // Undecodable: not taken.
            }
            return std::nullopt;
        };
        // One file is read from this thread: starting a thread costs more than the read.
        std::vector<std::optional<QuillJSON>> documents;
        if (urls.size() == 1) {
            documents.push_back(readDocument(urls.front()));
        } else {
            const core::BlockingWorkPool readers(
                "sidecar-read-in", static_cast<std::int64_t>(sidecar::SidecarIO::shared().laneCount()));
            documents = readers.map(urls, readDocument);
        }

        Database::Access access(database_);
        if (!access.isOpen()) return taken;
        // A clip whose failure ended the transaction (or needs it rolled back) is settled; the chunk runs
        // again without it.
        std::vector<bool> settled(items.size(), false);
        for (;;) {
            Transaction transaction = access.begin("ingestSidecars");
            std::vector<std::size_t> applied;
            bool lost = false;
            for (std::size_t i = 0; i < items.size() && !lost; ++i) {
                if (!documents[i] || settled[i]) continue;
                const SavepointOutcome outcome =
                    absorbInSavepoint(access, *documents[i], items[i].assetID, items.size() > 1);
                taken[i] = outcome.taken;
                if (outcome.applied) applied.push_back(i);
                if (outcome.transactionLost) settled[i] = lost = true;
            }
            if (lost) continue;
            if (applied.empty()) break; // nothing written: rolled back
            try {
                transaction.commit();
            } catch (...) {
                break; // rolled back; the clips were still taken up, as far as the caller is concerned
            }
            for (const std::size_t i : applied)
                DatabaseQuillJSON::announceApplied(access, items[i].assetID);
            break;
        }
    } catch (...) {
        // A gate, lane or transaction that failed as a whole: what was decided so far stands, nothing
        // was committed.
    }
    return taken;
}

SidecarBridge::SavepointOutcome SidecarBridge::absorbInSavepoint(Database::Access& access, const QuillJSON& disk,
                                                                 const core::AssetID& assetID,
                                                                 bool savepoint) noexcept {
    SavepointOutcome outcome;
    sqlite3* db = nullptr;
    try {
        db = access.connection("ingestSidecars");
        if (savepoint) access.prepare("SAVEPOINT sidecar_clip").stepDone();
    } catch (...) {
        outcome.transactionLost = db == nullptr || sqlite3_get_autocommit(db) != 0;
        return outcome;
    }
    try {
        const Reconcile reconcile = Reconcile::decide(access, assetID, disk);
        outcome.taken = reconcile.needsApply;
        if (reconcile.needsApply) reconcile.apply(access, assetID);
        if (savepoint) access.prepare("RELEASE sidecar_clip").stepDone();
        outcome.applied = outcome.taken;
    } catch (...) {
        // Without a savepoint only the transaction can undo the clip; a write failure that makes SQLite
        // roll the transaction back ends the savepoint too.
        if (!savepoint || sqlite3_get_autocommit(db) != 0) {
            outcome.transactionLost = true;
            return outcome;
        }
        try {
            access.prepare("ROLLBACK TO sidecar_clip").stepDone();
            access.prepare("RELEASE sidecar_clip").stepDone();
        } catch (...) {
            outcome.transactionLost = true;
        }
    }
    return outcome;
}

void SidecarBridge::ingestQuillJSON(const std::filesystem::path& url, const core::AssetID& assetID) {
    const QuillJSON disk = readSidecarDocument(url); // no lock held across the file read
    bool unknownClip = false;
    {
        Database::Access access(database_);
        try {
            access.connection("buildQuillJSON");
        } catch (const DatabaseError& error) {
            IndexReadHealth::shared().record("quillJSON.buildForReconcile", error);
            throw;
        }
        Transaction transaction = access.begin("ingestQuillJSON");
        std::optional<Reconcile> reconcile;
        try {
            reconcile = Reconcile::decide(access, assetID, disk);
        } catch (const DatabaseError& error) {
            IndexReadHealth::shared().record("quillJSON.buildForReconcile", error);
            // Only a clip the index does not know is applied unmerged; any other failed read stops here,
            // so a passing fault never replaces the clip's data wholesale.
            if (error.kind() != DatabaseError::Kind::noDataForRow) throw;
            unknownClip = true;
        }
        if (reconcile && reconcile->needsApply) {
            reconcile->apply(access, assetID);
            transaction.commit();
            DatabaseQuillJSON::announceApplied(access, assetID);
        }
    }
    if (unknownClip) DatabaseQuillJSON(database_).applyQuillJSON(disk, assetID, false, std::nullopt);
}

DatabaseQuillJSON::QuillJSONApplyResult
SidecarBridge::ingestQuillJSON(const std::filesystem::path& url, const core::AssetID& assetID,
                               const std::optional<std::string>& expectedSourceHash) {
    return DatabaseQuillJSON(database_).applyQuillJSON(readSidecarDocument(url), assetID, expectedSourceHash);
}

void SidecarBridge::exportQuillJSON(const core::AssetID& assetID, const std::filesystem::path& url) {
    const QuillJSON document = DatabaseQuillJSON(database_).buildQuillJSON(assetID);
    core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), {url.string()});
    // A target that cannot be read fails here: rewriting it would drop its foreign keys and assertions.
    const std::optional<std::string> existing = readBaseline(url);
    SidecarFileIO::atomicWrite(QuillJSON::encodePreservingUnknownKeys(document, existing), url);
}

// --- XMP ---------------------------------------------------------------------------------------------

void SidecarBridge::exportSidecar(const core::AssetID& assetID, const std::filesystem::path& url) {
    std::string bytes = sidecar::XMPWriter::render(DatabaseXMP(database_).buildXMP(assetID));
    core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), {url.string()});
    SidecarFileIO::atomicWrite(std::move(bytes), url);
}

void SidecarBridge::ingestSidecar(const std::filesystem::path& url, const core::AssetID& assetID) {
    // File work first, without the index's lock: on the sidecar lanes, a regular file only.
    const sidecar::XMPDocument document = sidecar::XMPReader::parse(readRequired(url, "read XMP sidecar"));
    double modifiedAt = 0;
    try {
        modifiedAt = sidecar::SidecarIO::run(core::IOLanes::Op::exists, url, [url](const auto&) {
            struct stat st {};
            if (::lstat(url.c_str(), &st) != 0) return 0.0;
            return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
        });
    } catch (const core::IOLanes::Failure&) {
        modifiedAt = 0; // an unreadable time counts as the oldest
    }

    Database::Access access(database_);
    access.connection("applyXMP");
    Transaction transaction = access.begin("applyXMP");
    const double indexTime = DatabaseUserScalars::metadataUpdatedAt(access, assetID);
    DatabaseXMP::applyXMP(access, document, assetID, TagSource::xmp, indexTime < modifiedAt);
    transaction.commit();
    access.changed(TableGroup::clips, {assetID});
    access.changed(TableGroup::logging, {assetID});
}

} // namespace quillon::index
