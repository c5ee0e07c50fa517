// Writing a clip's sidecars: the XMP replaced from the index, the JSON sidecar by compare-and-swap.
#include "index/Database.h"

#include "core/platform/FileError.h"
#include "identity/DecodingError.h"
#include "index/SidecarCASError.h"
#include "index/Transaction.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarFileIO.h"
#include "sidecar/merge/SidecarMerge.h"
#include "sidecar/files/SidecarPaths.h"
#include "sidecar/xmp/XMPWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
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

} // namespace

std::string Database::reconcileAndEncodeForWrite(const core::AssetID& assetID,
                                                 const std::optional<std::string>& existing) {
    std::optional<QuillJSON> disk;
    if (existing) {
        try {
            disk = QuillJSON::decode(*existing);
        } catch (const identity::DecodingError&) {
            // Not a sidecar document: the index's document goes over it, its foreign keys kept.
        }
    }
    // Build, decide and apply under one hold of the lock, so no edit slips between the build and the apply.
    std::lock_guard guard(mutex_);
    sqlite3* db = openHandle("buildQuillJSON");
    const QuillJSON own = buildQuillJSONLocked(db, assetID);
    if (!disk) return QuillJSON::encodePreservingUnknownKeys(own, existing);
    const double indexTime = sidecarMetadataUpdatedAtLocked(db, assetID).value_or(0);
    // A sidecar stamped in the future (a wrong clock elsewhere, a hand edit) counts as written now.
    const double diskTime = std::min(core::unixSeconds(disk->indexedAt), nowSeconds());
    const QuillJSON merged = sidecar::reconcileQuillJSON(own, indexTime, *disk, diskTime);
    if (indexTime < diskTime || !merged.contentEquals(own)) {
        {
            Transaction transaction(db);
            applyQuillJSONLocked(db, merged, assetID, true, true);
            transaction.commit();
        }
        setMetadataUpdatedAtLocked(db, core::unixSeconds(merged.indexedAt), assetID);
    }
    return QuillJSON::encodePreservingUnknownKeys(merged, existing);
}

SidecarWriteCAS::Outcome Database::writeSidecarsReportingCAS(const core::AssetID& assetID,
                                                             const std::filesystem::path& fileURL,
                                                             bool writeXMP, bool writeJSON) {
    if (writeXMP) {
        if (const auto xmpURL = sidecar::SidecarPaths::xmpURLForAssetID(assetID.rawValue(), fileURL)) {
            std::string bytes = sidecar::XMPWriter::render(buildXMP(assetID));
            sidecar::SidecarFileGate::Hold hold(sidecar::SidecarFileGate::shared(), {xmpURL->string()});
            SidecarFileIO::atomicWrite(std::move(bytes), *xmpURL);
        }
    }
    if (!writeJSON) return {};

    const auto jsonURL = sidecar::SidecarPaths::quillJSONURLForAssetID(assetID.rawValue(), fileURL);
    if (!jsonURL) throw core::FileError::failed("name the sidecar of " + assetID.rawValue(), fileURL, EINVAL);
    const std::string path = jsonURL->string();
    sidecar::SidecarFileGate::Hold hold(sidecar::SidecarFileGate::shared(), {path});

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

void Database::writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL) {
    writeSidecarsReportingCAS(assetID, fileURL, true, true);
}

void Database::writeSidecars(const core::AssetID& assetID, const std::filesystem::path& fileURL,
                             bool writeXMP, bool writeJSON) {
    writeSidecarsReportingCAS(assetID, fileURL, writeXMP, writeJSON);
}

} // namespace quillon::index
