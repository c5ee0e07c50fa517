#include "core/reels/ReelStripSegmentsLayout.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

std::string_view toString(ReelStripStyle style) {
    return style == ReelStripStyle::segments ? "segments" : "continuous";
}

std::string_view label(ReelStripStyle style) {
    return style == ReelStripStyle::segments ? "Segments" : "Continuous";
}

ReelStripStyle reelStripStyleFromPersisted(std::optional<std::string_view> persisted) {
    return persisted && *persisted == "segments" ? ReelStripStyle::segments : ReelStripStyle::continuous;
}

std::optional<std::vector<ReelStripSegmentsLayout::Piece>>
ReelStripSegmentsLayout::pieces(std::int64_t durationMs,
                                const std::vector<std::pair<std::int64_t, std::int64_t>>& segments) {
    if (durationMs <= 0) return std::nullopt;
    struct Clamped {
        std::int64_t in;
        std::int64_t out;
        std::size_t index;
    };
    std::vector<Clamped> kept;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::int64_t in = std::max<std::int64_t>(std::min(segments[i].first, durationMs), 0);
        const std::int64_t out = std::min(segments[i].second, durationMs);
        if (in < out) kept.push_back({in, out, i});
    }
    if (kept.empty()) return std::nullopt;

    std::vector<std::int64_t> cuts{0, durationMs};
    for (const auto& s : kept) {
        if (s.in > 0) cuts.push_back(s.in);
        if (s.out < durationMs) cuts.push_back(s.out);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<Piece> out;
    out.reserve(cuts.size() - 1);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        Piece piece{cuts[k], cuts[k + 1], std::nullopt};
        const Clamped* best = nullptr;
        for (const auto& s : kept) {
            if (!(s.in <= piece.startMs && s.out >= piece.endMs)) continue;
            if (best == nullptr || s.in < best->in || (s.in == best->in && s.out < best->out) ||
                (s.in == best->in && s.out == best->out && s.index < best->index))
                best = &s;
        }
        if (best != nullptr) piece.segmentIndex = best->index;
        out.push_back(piece);
    }
    return out;
}

double ReelStripSegmentsLayout::totalHeight(std::int64_t count, double pieceHeight, double gap) {
    if (count <= 0) return 0;
    const auto n = static_cast<double>(count);
    return pieceHeight * n + gap * (n - 1);
}

std::optional<std::size_t> ReelStripSegmentsLayout::pieceIndex(double atY, std::int64_t count,
                                                               double pieceHeight, double gap) {
    if (!(count > 0 && pieceHeight > 0 && atY >= 0)) return std::nullopt;
    const double pitch = pieceHeight + gap;
    // A non-positive pitch (a negative gap) stacks every piece at the top: only the first can be hit.
    const double k = pitch > 0 ? std::floor(atY / pitch) : 0.0;
    if (!(k < static_cast<double>(count))) return std::nullopt;
    if (atY - (pitch > 0 ? pitch * k : 0.0) >= pieceHeight) return std::nullopt;
    return static_cast<std::size_t>(k);
}

std::optional<double> ReelStripSegmentsLayout::clipFraction(const std::vector<Piece>& pieces, double x,
                                                            double y, double width, double pieceHeight,
                                                            double gap, std::int64_t durationMs) {
    if (!(width > 0) || durationMs <= 0 || pieces.empty() || !(pieceHeight > 0) || !(y >= 0))
        return std::nullopt;
    const auto index = pieceIndex(y, static_cast<std::int64_t>(pieces.size()), pieceHeight, gap);
    if (!index) return std::nullopt;
    const Piece& piece = pieces[*index];
    double f = x / width;
    f = std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 0.9999);
    const double t =
        static_cast<double>(piece.startMs) + f * static_cast<double>(piece.endMs - piece.startMs);
    return std::clamp(t / static_cast<double>(durationMs), 0.0, 0.9999);
}

std::optional<ReelStripSegmentsLayout::PlayheadLocation>
ReelStripSegmentsLayout::playheadLocation(const std::vector<Piece>& pieces, double clipFraction,
                                          std::int64_t durationMs) {
    if (durationMs <= 0 || pieces.empty()) return std::nullopt;
    const double duration = static_cast<double>(durationMs);
    double t = clipFraction * duration;
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, duration);
    std::size_t index = pieces.size() - 1;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (static_cast<double>(pieces[i].endMs) > t) {
            index = i;
            break;
        }
    const Piece& piece = pieces[index];
    const double span = static_cast<double>(std::max<std::int64_t>(piece.spanMs(), 1));
    const double fraction = std::clamp((t - static_cast<double>(piece.startMs)) / span, 0.0, 1.0);
    return PlayheadLocation{index, fraction};
}

} // namespace quillon::core
