#pragma once

#include "core/common/AssetID.h"
#include "core/suggestions/SampledFrameRecord.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "sidecar/format/ClipReasoning.h"
#include "sidecar/format/ReasoningEntry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// AI reasoning records: one row per clip and logging profile, and the clips' reset markers.
class DatabaseReasoning {
public:
    explicit DatabaseReasoning(Database& database) : database_(database) {}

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
    // Clip ids per statement of the batched reasoning reads (the frame read uses Database::kChunkSize).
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

    // Primitives for code that holds the index inside its own operation (and transaction).
    // The clip's record for the profile; none without a row. Throws on any failure.
    static std::optional<StoredReasoning>
    fetchReasoning(Database::Access& access, const core::AssetID& assetID, const std::string& profileID);
    // The entries that travel in the clip's sidecar, as reasoningEntriesForSidecar; throws on a failed read.
    static std::vector<sidecar::ReasoningEntry> reasoningEntriesForSidecar(Database::Access& access,
                                                                           const core::AssetID& assetID);
    // The sidecar entries as fillReasoningIfEmptyOrOlder applies them; true when an entry was written.
    static bool fillReasoningIfEmptyOrOlder(Database::Access& access,
                                            const std::vector<sidecar::ReasoningEntry>& entries,
                                            const core::AssetID& assetID);

private:
    // The record upsert; created_at in whole seconds.
    static void
    upsertReasoning(Database::Access& access, const core::AssetID& assetID, const std::string& profileID,
                    std::string_view status, const std::optional<std::string>& payload,
                    const std::optional<std::string>& error, const std::optional<std::string>& model,
                    const std::optional<std::string>& rawReply, const std::optional<std::string>& trace,
                    const std::optional<std::string>& provider,
                    const std::optional<std::string>& sampledFrames, std::int64_t createdAt);
    // Adds the reset markers to `into` as they are read; throws when the read fails.
    static void readAIResetMarkers(Database::Access& access, std::map<std::string, core::UnixTime>& into);

    Database& database_;
};

} // namespace quillon::index
