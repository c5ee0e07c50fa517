#pragma once

#include "app/library/PlayerControl.h"

#include <vector>

namespace quillon::app::test {

// A player that only records: seeks move its time, relative seeks are listed.
struct FakePlayer : PlayerControl {
    bool playable = true;
    bool playing = false;
    double seconds = 0.4;
    std::vector<double> relativeSeeks;
    bool isPlayable() const override { return playable; }
    bool isPlaying() const override { return playing; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void seekRelative(double by) override { relativeSeeks.push_back(by); }
    void seek(double to) override { seconds = to < 0 ? 0 : to; }
    double currentTimeSeconds() const override { return seconds; }
};

} // namespace quillon::app::test
