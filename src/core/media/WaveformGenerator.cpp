#include "core/media/WaveformGenerator.h"

#include "core/common/Fnv1a.h"
#include "core/common/Json.h"
#include "core/concurrency/CancellationError.h"
#include "core/media/WaveformError.h"
#include "core/media/WaveformGrouping.h"
#include "core/media/ffmpeg/AudioTrackDrain.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "core/platform/StandardPath.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <system_error>

namespace quillon::core {

namespace fs = std::filesystem;

namespace {

std::string standardized(const fs::path& url) {
    return detail::standardizedFilePath(url.string()).string();
}

std::string shortestFloat(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> readIfThere(const fs::path& file) {
    try {
        return readRegularFileIfExists(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

} // namespace

WaveformGenerator::WaveformGenerator(fs::path cacheRoot, std::int64_t bucketCount, double failureTTL,
                                     float silenceThreshold, std::int64_t groupSize, BoundedFileIdentity& identityProbe)
    : cacheRoot_(std::move(cacheRoot)), bucketCount_(std::max<std::int64_t>(bucketCount, 1)), failureTTL_(failureTTL),
      silenceThreshold_(silenceThreshold), groupSize_(std::max<std::int64_t>(groupSize, 1)),
      identityProbe_(identityProbe),
      paramsToken_(fmt::format("wave2|{}|{}|{}", bucketCount_, shortestFloat(silenceThreshold_), groupSize_)) {
    std::error_code ignored;
    fs::create_directories(cacheRoot_, ignored);
}

fs::path WaveformGenerator::defaultCacheRoot() {
    return AppPaths::caches() / "waveforms";
}

std::string WaveformGenerator::cacheKey(const std::string& standardizedPath, std::int64_t size, double mtime) const {
    const auto seconds = std::isfinite(mtime) ? static_cast<std::int64_t>(std::trunc(mtime)) : 0;
    const auto text = fmt::format("{}|{}|{}|{}", standardizedPath, size, seconds, paramsToken_);
    return fmt::format("{:x}", fnv1a64(text));
}

std::string WaveformGenerator::keyOf(const std::string& path, const FileIdentityOutcome& outcome) const {
    if (outcome.kind == FileIdentityOutcome::Kind::identity) return cacheKey(path, outcome.size, outcome.mtime);
    return cacheKey(path, 0, 0);
}

fs::path WaveformGenerator::fileOf(const std::string& key, const char* suffix) const {
    return cacheRoot_ / (key + suffix);
}

std::optional<std::string> WaveformGenerator::readCacheKey(const fs::path& url) {
    const auto path = standardized(url);
    const auto outcome = identityProbe_.identity(url);
    if (outcome.kind != FileIdentityOutcome::Kind::unreachable) return keyOf(path, outcome);
    if (const auto last = identityProbe_.lastAnsweredIdentity(url)) return cacheKey(path, last->size, last->mtime);
    return std::nullopt;
}

std::optional<WaveformAsset> WaveformGenerator::cached(const fs::path& url) {
    const auto key = readCacheKey(url);
    if (!key) return std::nullopt;
    const auto bytes = readIfThere(fileOf(*key, ".json"));
    if (!bytes) return std::nullopt;
    return WaveformAsset::decodeJson(*bytes);
}

bool WaveformGenerator::clearCache(const fs::path& url) {
    const auto key = readCacheKey(url);
    if (!key) return false;
    removeQuietly(fileOf(*key, ".fail.json"));
    for (int group = 0; group < WaveformGrouping::maxGroups; ++group)
        removeQuietly(cacheRoot_ / fmt::format("{}.g{}.json", *key, group));
    std::error_code error;
    return fs::remove(fileOf(*key, ".json"), error) && !error;
}

std::optional<WaveformGenerator::WaveformFailure> WaveformGenerator::activeFailure(const std::string& key) {
    const auto file = fileOf(key, ".fail.json");
    const auto bytes = readIfThere(file);
    if (!bytes) return std::nullopt;
    const auto parsed = json::parse(*bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto reason = parsed->find("reason");
    const auto failedAt = parsed->find("failedAt");
    if (reason == parsed->end() || !reason->is_string() || failedAt == parsed->end() || !failedAt->is_number())
        return std::nullopt;
    WaveformFailure failure{reason->get<std::string>(), failedAt->get<double>()};
    if (nowSeconds() - failure.failedAt <= failureTTL_) return failure;
    removeQuietly(file);
    return std::nullopt;
}

std::optional<WaveformGenerator::WaveformFailure> WaveformGenerator::failure(const fs::path& url) {
    const auto key = readCacheKey(url);
    if (!key) return std::nullopt;
    return activeFailure(*key);
}

void WaveformGenerator::clearFailure(const fs::path& url) {
    if (const auto key = readCacheKey(url)) removeQuietly(fileOf(*key, ".fail.json"));
}

std::pair<WaveformAsset, bool> WaveformGenerator::cache(const WaveformAsset& asset, const fs::path& url,
                                                        const std::string& generatedAs) {
    const auto keyNow = keyOf(standardized(url), identityProbe_.identity(url));
    // The source changed while the asset was being made: it is handed out but not filed.
    if (keyNow != generatedAs) return {asset, false};
    bool written = true;
    try {
        atomicWriteFile(fileOf(keyNow, ".json"), asset.encodeJson());
    } catch (const std::exception&) {
        written = false;
    }
    removeQuietly(fileOf(keyNow, ".fail.json"));
    return {asset, written};
}

WaveformAsset WaveformGenerator::waveform(const fs::path& url) {
    return pending_.run(standardized(url), [&] { return produce(url); });
}

WaveformAsset WaveformGenerator::produce(const fs::path& url) {
    const auto path = standardized(url);
    if (const auto key = readCacheKey(url)) {
        if (const auto bytes = readIfThere(fileOf(*key, ".json")))
            if (auto asset = WaveformAsset::decodeJson(*bytes)) return *asset;
    }
    const auto snapshotKey = keyOf(path, identityProbe_.identity(url));
    if (const auto tombstone = activeFailure(snapshotKey)) throw WaveformError::previouslyFailed(tombstone->reason);

    auto remember = [&](const std::string& reason) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["reason"] = reason;
        record["failedAt"] = nowSeconds();
        try {
            atomicWriteFile(fileOf(snapshotKey, ".fail.json"), record.dump());
        } catch (const std::exception&) {
            // An unwritten tombstone only means the next request tries again.
        }
    };
    try {
        return generate(url, snapshotKey);
    } catch (const CancellationError&) {
        throw;
    } catch (const WaveformError& error) {
        if (error.kind() != WaveformError::Kind::demoted) remember(error.what());
        throw;
    } catch (const std::exception& error) {
        remember(error.what());
        throw;
    }
}

WaveformAsset WaveformGenerator::generate(const fs::path& url, const std::string& snapshotKey) {
    auto decoded = decodeAllTracks(url, bucketCount_, waveformDownsampleRate, silenceThreshold_, groupSize_);
    WaveformAsset asset;
    asset.trackCount = static_cast<std::int64_t>(decoded.tracks.size());
    asset.durationSeconds = decoded.durationSeconds;
    asset.bucketCount = bucketCount_;
    asset.tracks = std::move(decoded.tracks);
    asset.channels = std::move(decoded.channels);
    asset.groups = std::move(decoded.groups);
    asset.displayedGroup = decoded.displayedGroup;
    return cache(asset, url, snapshotKey).first;
}

WaveformGenerator::DecodedWaveform WaveformGenerator::decodeAllTracks(const fs::path& url, std::int64_t bucketCount,
                                                                      int downsampleRate, float silenceThreshold,
                                                                      std::int64_t groupSize) {
    const auto box = AudioTrackDrain::loadDecodeBox(url);
    DecodedWaveform result;
    result.durationSeconds = box.durationSeconds;
    if (box.tracks.empty()) return result;

    const auto groupPlan = WaveformGrouping::plan(static_cast<std::int64_t>(box.tracks.size()), groupSize);
    DrainPlan first;
    if (!groupPlan.empty()) {
        first.accumulatedTrackIndices.insert(groupPlan.front().begin(), groupPlan.front().end());
    } else {
        for (std::size_t i = 0; i < box.tracks.size(); ++i)
            first.accumulatedTrackIndices.insert(static_cast<std::int64_t>(i));
    }
    auto fill = [&](Display display, bool singlePass) {
        result.tracks = std::move(display.tracks);
        result.channels = std::move(display.channels);
        result.groups = std::move(display.groups);
        result.displayedGroup = display.displayedGroup;
        result.usedSinglePass = singlePass;
        return result;
    };
    try {
        const auto drained = AudioTrackDrain::singlePassDrain(box, bucketCount, downsampleRate, first);
        const Promote promote = [&](const std::vector<std::int64_t>& tracks) {
            DrainPlan narrower;
            narrower.outputTrackIndices = tracks;
            narrower.accumulatedTrackIndices.insert(tracks.begin(), tracks.end());
            return AudioTrackDrain::singlePassDrain(box, bucketCount, downsampleRate, narrower);
        };
        return fill(buildDisplay(drained, groupPlan, silenceThreshold, promote), true);
    } catch (const CancellationError&) {
        throw;
    } catch (const WaveformError& error) {
        if (error.kind() == WaveformError::Kind::demoted) throw;
    } catch (const std::exception&) {
        // Answered by reading the tracks one by one.
    }
    const auto drained = AudioTrackDrain::legacyPerTrackDrain(box, bucketCount, downsampleRate);
    const Promote nothingMore = [](const std::vector<std::int64_t>&) { return std::vector<DrainedChannel>{}; };
    return fill(buildDisplay(drained, groupPlan, silenceThreshold, nothingMore), false);
}

WaveformGenerator::Display WaveformGenerator::buildDisplay(const std::vector<DrainedChannel>& drained,
                                                           const std::vector<std::vector<std::int64_t>>& groupPlan,
                                                           float threshold, const Promote& promote) {
    Display display;
    for (const auto& d : drained)
        display.channels.push_back({d.trackIndex, d.channelInTrack, d.label, d.peak, d.peak <= threshold});
    if (groupPlan.empty()) {
        for (const auto& d : drained)
            display.tracks.push_back({d.label, d.buckets.value_or(std::vector<float>{})});
        return display;
    }
    std::map<std::size_t, std::vector<float>> buckets;
    for (std::size_t k = 0; k < drained.size(); ++k)
        if (drained[k].buckets) buckets[k] = *drained[k].buckets;

    auto makeGroups = [&] {
        std::vector<WaveformGroup> groups;
        for (const auto& entry : groupPlan) {
            WaveformGroup group;
            group.label = WaveformGrouping::label(entry);
            group.trackIndices = entry;
            bool allSilent = true;
            bool allAccumulated = true;
            std::vector<std::vector<float>> lanes;
            for (std::size_t k = 0; k < drained.size(); ++k) {
                if (std::find(entry.begin(), entry.end(), drained[k].trackIndex) == entry.end()) continue;
                group.channelIndices.push_back(static_cast<std::int64_t>(k));
                allSilent = allSilent && display.channels[k].isSilent;
                const auto it = buckets.find(k);
                if (it == buckets.end()) allAccumulated = false;
                else lanes.push_back(it->second);
            }
            group.isSilent = !group.channelIndices.empty() && allSilent;
            if (!group.channelIndices.empty() && allAccumulated) group.peaks = mergeLanes(lanes);
            groups.push_back(std::move(group));
        }
        return groups;
    };
    display.groups = makeGroups();
    std::size_t shown = 0;
    for (std::size_t g = 0; g < display.groups.size(); ++g) {
        if (!display.groups[g].isSilent) {
            shown = g;
            break;
        }
    }
    if (!display.groups[shown].peaks) {
        for (const auto& more : promote(display.groups[shown].trackIndices)) {
            if (!more.buckets) continue;
            const auto match = std::find_if(drained.begin(), drained.end(), [&](const DrainedChannel& d) {
                return d.trackIndex == more.trackIndex && d.channelInTrack == more.channelInTrack;
            });
            if (match != drained.end()) buckets[static_cast<std::size_t>(match - drained.begin())] = *more.buckets;
        }
        display.groups = makeGroups();
    }
    const auto& group = display.groups[shown];
    if (group.peaks) display.tracks.push_back({group.label, *group.peaks});
    display.displayedGroup = static_cast<std::int64_t>(shown);
    return display;
}

std::vector<float> WaveformGenerator::mergeLanes(const std::vector<std::vector<float>>& lanes) {
    if (lanes.empty()) return {};
    if (lanes.size() == 1) return lanes.front();
    std::size_t shortest = lanes.front().size();
    for (const auto& lane : lanes)
        shortest = std::min(shortest, lane.size());
    if (shortest == 0) return lanes.front();
    std::vector<float> merged(lanes.front().begin(), lanes.front().begin() + static_cast<std::ptrdiff_t>(shortest));
    for (std::size_t l = 1; l < lanes.size(); ++l)
        for (std::size_t k = 0; k < shortest; ++k)
            merged[k] = std::max(merged[k], lanes[l][k]);
    return merged;
}

} // namespace quillon::core
