#pragma once

#include "core/common/Uuid.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// How the player settled the playback of one clip.
struct PlaybackDecision {
    enum class Outcome {
        native,
        ffmpegTranscode,
        farmProxy,
        unreadableStub,
        failed,
        abandoned,
        runtimeDemotion,
        partialAudio,
    };

    PlaybackDecision(std::string path, std::string formatSummary, Outcome outcome, std::string why,
                     double deadlineSeconds, double elapsedSeconds, std::chrono::system_clock::time_point timestamp);

    Uuid id = Uuid::random();
    std::string path;
    std::string formatSummary;
    Outcome outcome = Outcome::native;
    std::string why;
    double deadlineSeconds = 0; // the native probe deadline; 0 when there was none
    double elapsedSeconds = 0;
    std::chrono::system_clock::time_point timestamp;

    bool operator==(const PlaybackDecision&) const = default;

    // The journal line, compact with sorted keys, "/" unescaped, no newline:
    // {"deadlineS":…,"elapsedS":…,"format":…,"outcome":…,"path":…,"t":…,"why":…}. A decision that cannot be
    // encoded (a time that is not finite, text that is not UTF-8) gives {"outcome":"(encoding failed)"}.
    std::string jsonlLine() const;
    // All seven keys, a whole-second UTC date and a known outcome; the result has a fresh id.
    static std::optional<PlaybackDecision> parseJSONLLine(std::string_view line);
};

std::string_view toString(PlaybackDecision::Outcome outcome);
std::optional<PlaybackDecision::Outcome> playbackOutcomeFromString(std::string_view raw);

} // namespace quillon::core
