#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace quillon::core {

// The window of a virtual sub-clip inside its parent media: [startMs, endMs) of the parent's time line,
// always with a positive span. Local time starts at 0 at the window's start.
class ClipWindow {
public:
    // A window when 0 <= startMs < endMs, otherwise nothing.
    static std::optional<ClipWindow> make(std::int64_t startMs, std::int64_t endMs);

    std::int64_t startMs() const { return startMs_; }
    std::int64_t endMs() const { return endMs_; }
    std::int64_t spanMs() const { return endMs_ - startMs_; }
    double startSeconds() const { return static_cast<double>(startMs_) / 1000.0; }
    double endSeconds() const { return static_cast<double>(endMs_) / 1000.0; }

    // The parent time minus startMs, clamped into [0, spanMs].
    std::int64_t localMs(std::int64_t parentMs) const;
    // startMs plus the local time clamped into [0, spanMs].
    std::int64_t parentMs(std::int64_t localMs) const;
    // startMs/1000 + f * spanMs/1000 with f clamped into [0, 1].
    double parentSeconds(double localFraction) const;
    // (seconds * 1000 - startMs) / spanMs clamped into [0, 1].
    double localFraction(double parentSeconds) const;
    // startMs <= t < endMs.
    bool contains(std::int64_t parentMs) const { return parentMs >= startMs_ && parentMs < endMs_; }
    // The part of a parent span inside the window, in local time; nothing when they do not overlap.
    std::optional<std::pair<std::int64_t, std::int64_t>> clippedLocalSpan(std::int64_t fromMs,
                                                                          std::int64_t toMs) const;

    bool operator==(const ClipWindow&) const = default;

private:
    ClipWindow(std::int64_t startMs, std::int64_t endMs) : startMs_(startMs), endMs_(endMs) {}
    std::int64_t startMs_;
    std::int64_t endMs_;
};

} // namespace quillon::core

template <> struct std::hash<quillon::core::ClipWindow> {
    std::size_t operator()(const quillon::core::ClipWindow& w) const noexcept {
        const std::size_t h = std::hash<std::int64_t>{}(w.startMs());
        return h ^ (std::hash<std::int64_t>{}(w.endMs()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
