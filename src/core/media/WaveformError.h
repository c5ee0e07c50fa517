#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>

namespace quillon::core {

// The error of every waveform operation; what() is its description. Domain "QuillonPlayback.Waveform".
class WaveformError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonPlayback.Waveform";

    enum class Kind { unreadable, readerInitFailed, readFailed, previouslyFailed, deferred, demoted };

    static WaveformError unreadable(const std::string& reason) {
        return WaveformError(Kind::unreadable, reason, "waveform source unreadable: " + reason);
    }
    static WaveformError readerInitFailed(const std::string& reason) {
        return WaveformError(Kind::readerInitFailed, reason, "waveform reader init failed: " + reason);
    }
    static WaveformError readFailed(const std::string& reason) {
        return WaveformError(Kind::readFailed, reason, "waveform read failed: " + reason);
    }
    static WaveformError previouslyFailed(const std::string& reason) {
        return WaveformError(Kind::previouslyFailed, reason,
                             "waveform generation previously failed (tombstoned): " + reason);
    }
    static WaveformError deferred() {
        return WaveformError(Kind::deferred, {}, "waveform generation deferred (source file is still being written)");
    }
    static WaveformError demoted() {
        return WaveformError(Kind::demoted, {},
                             "waveform generation demoted mid-decode (navigation moved on) \u2014 will regenerate in "
                             "background");
    }

    Kind kind() const { return kind_; }
    // The payload of the kinds that carry one; empty otherwise.
    const std::string& reason() const { return reason_; }

private:
    WaveformError(Kind kind, std::string reason, const std::string& description)
        : Error(kDomain, static_cast<int>(kind), description), kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

} // namespace quillon::core
