#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::core {

// The strips layout's style: one continuous row per clip, or a clip's row split at its segments with
// the pieces stacked.
enum class ReelStripStyle { continuous, segments };

inline constexpr std::array<ReelStripStyle, 2> kAllReelStripStyles{ReelStripStyle::continuous,
                                                                   ReelStripStyle::segments};
inline constexpr std::string_view kReelStripStylePersistenceKey = "Quillon.reelStripStyle";

std::string_view toString(ReelStripStyle style); // "continuous", "segments"
std::string_view label(ReelStripStyle style);    // "Continuous", "Segments"
// segments only for exactly "segments"; continuous otherwise, including an absent value.
ReelStripStyle reelStripStyleFromPersisted(std::optional<std::string_view> persisted);

// A clip's row split at its segments, pieces stacked vertically.
struct ReelStripSegmentsLayout {
    struct Piece {
        std::int64_t startMs = 0; // clip times
        std::int64_t endMs = 0;
        std::optional<std::size_t> segmentIndex; // absent for a gap between segments

        bool isSegment() const { return segmentIndex.has_value(); }
        std::int64_t spanMs() const { return endMs - startMs; }
        bool operator==(const Piece&) const = default;
    };

    struct PlayheadLocation {
        std::size_t pieceIndex = 0;
        double fraction = 0; // within the piece, 0...1
        bool operator==(const PlayheadLocation&) const = default;
    };

    // Pieces between every in- and out-point of the (clamped) segments; an overlap belongs to the
    // segment that starts first. Absent for a non-positive duration or when no segment lies in the clip.
    static std::optional<std::vector<Piece>>
    pieces(std::int64_t durationMs, const std::vector<std::pair<std::int64_t, std::int64_t>>& segments);
    static double totalHeight(std::int64_t count, double pieceHeight, double gap);
    // Absent above the stack, below it, or in a gap between pieces.
    static std::optional<std::size_t> pieceIndex(double atY, std::int64_t count, double pieceHeight,
                                                 double gap);
    // The clip fraction under a point, 0 ... 0.9999 (never the very end of the clip).
    static std::optional<double> clipFraction(const std::vector<Piece>& pieces, double x, double y,
                                              double width, double pieceHeight, double gap,
                                              std::int64_t durationMs);
    static std::optional<PlayheadLocation> playheadLocation(const std::vector<Piece>& pieces,
                                                            double clipFraction, std::int64_t durationMs);
};

} // namespace quillon::core
