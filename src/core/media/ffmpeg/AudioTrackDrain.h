#pragma once

#include "core/media/DrainedChannel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Reads the audio tracks of a media file as 32-bit float PCM at a given rate and reduces every channel
// to its peak and, where asked, its bucket peaks. Failures are WaveformError values.
namespace quillon::core {

struct AudioDecodeBox {
    struct Track {
        int channels = 1;                 // 1 to 16
        std::optional<std::string> label; // the stream's language code; none for "und" or none
    };
    std::filesystem::path url;
    std::vector<Track> tracks; // the audio streams in file order; a track index is a position here
    double durationSeconds = 0; // 0 when unknown
};

struct DrainPlan {
    std::optional<std::vector<std::int64_t>> outputTrackIndices; // none: every track in order
    std::set<std::int64_t> accumulatedTrackIndices;              // tracks whose channels get bucket peaks
};

struct AudioTrackDrain {
    // Opens the file and describes its audio tracks; unreadable when it cannot be opened as media.
    static AudioDecodeBox loadDecodeBox(const std::filesystem::path& url);
    // One read of the file for all planned tracks; any failure fails the whole pass.
    static std::vector<DrainedChannel> singlePassDrain(const AudioDecodeBox& box, std::int64_t bucketCount,
                                                       int downsampleRate, const DrainPlan& plan);
    // One read per track, every channel accumulated; a track that fails is skipped, and when none could
    // be read the drain is unreadable ("no audio track could be read from NAME").
    static std::vector<DrainedChannel> legacyPerTrackDrain(const AudioDecodeBox& box, std::int64_t bucketCount,
                                                           int downsampleRate);
    // "L" for a mono track, "L chN" or "Ch N" for channel N (from 1) of a wider one.
    static std::optional<std::string> channelLabel(const std::optional<std::string>& trackLabel, int channels,
                                                   int channel);
};

} // namespace quillon::core
