#pragma once

namespace quillon::app {

// The player of the selected clip, as keyboard commands and the playhead edits drive it.
class PlayerControl {
public:
    virtual ~PlayerControl() = default;

    virtual bool isPlayable() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Seconds from the current time, kept inside the playback window; nothing when not playable.
    virtual void seekRelative(double seconds) = 0;
    // Clamps to at least 0 and into the playback window; the current time follows at once.
    virtual void seek(double seconds) = 0;
    // The playhead in seconds: finite, never negative.
    virtual double currentTimeSeconds() const = 0;
};

} // namespace quillon::app
