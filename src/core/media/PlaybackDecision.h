#pragma once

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
};

} // namespace quillon::core
