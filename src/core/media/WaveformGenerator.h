#pragma once

#include "core/concurrency/JoinedCalls.h"
#include "core/media/BoundedFileIdentity.h"
#include "core/media/DrainedChannel.h"
#include "core/media/WaveformAsset.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// The audio waveforms of clips: serves a clip's WaveformAsset from a disk cache keyed by the source
// file's identity (standardized path, size, whole-second modification time and the production
// settings), produces it when missing, and remembers a failed production in a tombstone that blocks
// new attempts for `failureTTL` seconds. Thread-safe; file work never runs under its lock. File-system
// errors of the cache never surface: an operation continues or ends with its empty result.
class WaveformGenerator {
public:
    // The tombstone of a failed production.
    struct WaveformFailure {
        std::string reason;  // the text of the error that ended the production
        double failedAt = 0; // seconds since 1970
        bool operator==(const WaveformFailure&) const = default;
    };

    // What a whole-file decode yields.
    struct DecodedWaveform {
        double durationSeconds = 0;
        std::vector<WaveformTrack> tracks;
        std::vector<WaveformChannelSummary> channels;
        std::vector<WaveformGroup> groups;
        std::optional<std::int64_t> displayedGroup;
        bool usedSinglePass = true;
    };

    struct Display {
        std::vector<WaveformTrack> tracks;
        std::vector<WaveformChannelSummary> channels;
        std::vector<WaveformGroup> groups;
        std::optional<std::int64_t> displayedGroup;
    };
    // Decodes more tracks when the group to show has no peaks yet.
    using Promote = std::function<std::vector<DrainedChannel>(const std::vector<std::int64_t>& trackIndices)>;

    static constexpr int waveformDownsampleRate = 8000;

    // Creates `cacheRoot` (a failure is ignored); bucketCount and groupSize below 1 count as 1.
    WaveformGenerator(std::filesystem::path cacheRoot, std::int64_t bucketCount, double failureTTL,
                      float silenceThreshold, std::int64_t groupSize, BoundedFileIdentity& identityProbe);

    // $XDG_CACHE_HOME/Quillon/waveforms.
    static std::filesystem::path defaultCacheRoot();

    const std::filesystem::path& cacheRoot() const { return cacheRoot_; }
    std::int64_t bucketCount() const { return bucketCount_; }
    double failureTTL() const { return failureTTL_; }
    float silenceThreshold() const { return silenceThreshold_; }
    std::int64_t groupSize() const { return groupSize_; }
    // "wave2|bucketCount|silenceThreshold|groupSize", part of every cache key.
    const std::string& paramsToken() const { return paramsToken_; }

    // The clip's waveform: joins a production in flight for the same file, else serves the cache, else
    // produces it. Throws WaveformError (previouslyFailed while a tombstone is active); a failed
    // production leaves a tombstone under the identity it started with.
    WaveformAsset waveform(const std::filesystem::path& url);

    // The cached waveform of the file's current identity, or none; never produces.
    std::optional<WaveformAsset> cached(const std::filesystem::path& url);
    // True when the asset file of the current identity existed and was removed; the tombstone goes too.
    bool clearCache(const std::filesystem::path& url);
    // The unexpired tombstone of the current identity, or none.
    std::optional<WaveformFailure> failure(const std::filesystem::path& url);
    // Forgets the tombstone of the current identity.
    void clearFailure(const std::filesystem::path& url);

    // Key of the file's current identity: a missing file counts as size 0 and time 0, an unreachable one
    // by its last answered identity; none when there is none.
    std::optional<std::string> readCacheKey(const std::filesystem::path& url);
    // 64-bit FNV-1a, lower-case hex, of "path|size|whole seconds|paramsToken".
    std::string cacheKey(const std::string& standardizedPath, std::int64_t size, double mtime) const;
    // The tombstone under `key` while it is at most failureTTL old; an older one is removed.
    std::optional<WaveformFailure> activeFailure(const std::string& key);
    // Writes `asset` under `generatedAs` unless the file's key changed meanwhile; the tombstone of the
    // key goes whether or not the write succeeded. Returns the asset and whether it was written.
    std::pair<WaveformAsset, bool> cache(const WaveformAsset& asset, const std::filesystem::path& url,
                                         const std::string& generatedAs);

    // Decodes the whole file: every channel's peak, the first group's lane (or every channel's lane for
    // an ungrouped source), and one more pass over the group to show when the first has no peaks.
    static DecodedWaveform decodeAllTracks(const std::filesystem::path& url, std::int64_t bucketCount,
                                           int downsampleRate, float silenceThreshold, std::int64_t groupSize);
    // Channel summaries, groups, the displayed group and its lane from drained channels. `promote` is
    // called at most once and its error propagates.
    static Display buildDisplay(const std::vector<DrainedChannel>& drained,
                                const std::vector<std::vector<std::int64_t>>& groupPlan, float threshold,
                                const Promote& promote);
    // Per position, the largest value of any lane, over the length of the shortest (the first lane when
    // that is empty).
    static std::vector<float> mergeLanes(const std::vector<std::vector<float>>& lanes);

private:
    WaveformAsset produce(const std::filesystem::path& url);
    WaveformAsset generate(const std::filesystem::path& url, const std::string& snapshotKey);
    std::string keyOf(const std::string& path, const FileIdentityOutcome& outcome) const;
    std::filesystem::path fileOf(const std::string& key, const char* suffix) const;

    std::filesystem::path cacheRoot_;
    std::int64_t bucketCount_;
    double failureTTL_;
    float silenceThreshold_;
    std::int64_t groupSize_;
    BoundedFileIdentity& identityProbe_;
    std::string paramsToken_;
    JoinedCalls<std::string, WaveformAsset> pending_; // full productions in flight, by standardized path
};

} // namespace quillon::core
