#pragma once

#include <cstdint>

namespace quillon::app {

// The player of the selected clip, as keyboard commands drive it.
class PlayerControl {
public:
    virtual ~PlayerControl() = default;

    virtual bool isPlayable() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Seconds from the current time, kept inside the playback window; nothing when not playable.
    virtual void seekRelative(double seconds) = 0;
    virtual void seek(std::int64_t tMs) = 0;
    virtual std::int64_t currentTimeMs() const = 0;
};

} // namespace quillon::app
