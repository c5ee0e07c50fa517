#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One drawable lane: the largest sample magnitude of each time bucket (linear, 0...1), or no values for
// a lane without decoded audio.
struct WaveformTrack {
    std::optional<std::string> label;
    std::vector<float> peaks;

    bool operator==(const WaveformTrack&) const = default;
};

// One decoded channel: its audio track (position among the source's audio tracks), its position in the
// track, and its loudness over the whole source.
struct WaveformChannelSummary {
    std::int64_t trackIndex = 0;
    std::int64_t channelInTrack = 0;
    std::optional<std::string> label;
    float peak = 0;
    bool isSilent = false;

    bool operator==(const WaveformChannelSummary&) const = default;
};

// Audio tracks shown as one lane. `channelIndices` are positions in the asset's channels; `peaks` is the
// merged lane, absent while it has not been computed.
struct WaveformGroup {
    std::string label;
    std::vector<std::int64_t> trackIndices;
    std::vector<std::int64_t> channelIndices;
    bool isSilent = false;
    std::optional<std::vector<float>> peaks;

    WaveformGroup withPeaks(std::vector<float> lanePeaks) const;
    bool operator==(const WaveformGroup&) const = default;
};

// The whole waveform of one source. Stored as one compact JSON object with the keys in member order;
// "channels" and "groups" may be missing on read (empty), "displayedGroup" and the labels and group peaks
// are written only when present; any other missing or mistyped key rejects the document.
struct WaveformAsset {
    std::int64_t trackCount = 0; // the number of `tracks`
    double durationSeconds = 0;
    std::int64_t bucketCount = 0;
    std::vector<WaveformTrack> tracks;
    std::vector<WaveformChannelSummary> channels;
    std::vector<WaveformGroup> groups;
    std::optional<std::int64_t> displayedGroup; // index in `groups` of the group `tracks` holds

    bool isGrouped() const { return !groups.empty(); }
    std::int64_t silentChannelCount() const;
    // Groups without peaks that are not silent.
    std::int64_t uncomputedGroupCount() const;
    std::int64_t silentGroupCount() const;

    // A copy showing `lane` as the lane of group `group` (stored in that group's peaks too); the asset
    // itself when the index is out of range.
    WaveformAsset displaying(std::int64_t group, const WaveformTrack& lane) const;

    std::string encodeJson() const;
    // None when the text is not such a document.
    static std::optional<WaveformAsset> decodeJson(std::string_view text);

    bool operator==(const WaveformAsset&) const = default;
};

} // namespace quillon::core
