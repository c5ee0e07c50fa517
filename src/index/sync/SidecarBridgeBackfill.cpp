// Making every transcript of the index durable in its clip's JSON sidecar.
#include "index/sync/SidecarBridge.h"

#include "index/tables/logging/DatabaseUserScalars.h"

#include "sidecar/files/SidecarFileIO.h"
#include "sidecar/files/SidecarPaths.h"

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillon::index {

namespace {

constexpr std::string_view kSelection = "SELECT DISTINCT a.id, a.url, t.model\n"
                                        "FROM transcripts t JOIN assets a ON a.id = t.asset_id\n"
                                        "ORDER BY a.url";

struct BackfillClip {
    core::AssetID id;
    std::filesystem::path media;
};

} // namespace

SidecarBridge::TranscriptSidecarBackfillReport
SidecarBridge::backfillTranscriptSidecars(bool dryRun, const std::optional<std::set<std::string>>& models,
                                     bool writeXMP) {
    TranscriptSidecarBackfillReport report;
    std::vector<BackfillClip> clips;
    {
        Database::Access access(database_);
        if (!access.isOpen()) return report;
        // Read whole before any clip is handled. A step error throws: a selection cut short would
        // report a partial run as complete.
        Statement statement = access.prepare(kSelection);
        std::set<std::string> seen;
        while (statement.step()) {
            if (statement.isNull(0) || statement.isNull(1) || statement.isNull(2)) continue;
            if (models && !models->contains(statement.text(2))) continue;
            std::string id = statement.text(0);
            if (!seen.insert(id).second) continue;
            clips.push_back({core::AssetID(std::move(id)), std::filesystem::path(statement.text(1))});
        }
    }
    report.examined = static_cast<int>(clips.size());

    for (const auto& clip : clips) {
        if (!sidecar::SidecarFileIO::exists(clip.media)) {
            ++report.skippedMediaMissing;
            continue;
        }
        std::optional<sidecar::Transcript> indexTranscript;
        try {
            const sidecar::QuillJSON own = DatabaseQuillJSON(database_).buildQuillJSON(clip.id);
            if (own.ai) indexTranscript = own.ai->transcript;
        } catch (const std::exception&) {
        }
        if (!indexTranscript) {
            ++report.alreadyDurable;
            continue;
        }

        const auto sidecarURL = sidecar::SidecarPaths::quillJSONURLForAssetID(clip.id.rawValue(), clip.media);
        std::optional<std::string> bytes;
        if (sidecarURL) bytes = sidecar::SidecarFileIO::readIfPresent(*sidecarURL);
        std::optional<sidecar::QuillJSON> disk;
        if (bytes) {
            try {
                disk = sidecar::QuillJSON::decode(*bytes);
            } catch (const std::exception&) {
                // Unreadable as a document: written over by the write-through's merge.
            }
        }
        if (disk && disk->ai && disk->ai->transcript) {
            if (*disk->ai->transcript == *indexTranscript) {
                ++report.alreadyDurable;
                continue;
            }
            double indexTime = 0;
            try {
                Database::Access access(database_);
                indexTime = DatabaseUserScalars::metadataUpdatedAt(access, clip.id);
            } catch (const std::exception&) {
                // Which side is newer cannot be told: nothing is written on a guess.
                ++report.failed;
                continue;
            }
            if (core::unixSeconds(disk->indexedAt) > indexTime) {
                ++report.skippedDiskNewer;
                continue;
            }
        }

        if (dryRun) {
            ++report.written;
            continue;
        }
        try {
            writeSidecarsReportingCAS(clip.id, clip.media, writeXMP, true);
            ++report.written;
        } catch (const std::exception&) {
            ++report.failed;
        }
    }
    return report;
}

} // namespace quillon::index
