#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quillon::core {

// Whether a new proposal repeats a span the user already rejected.
struct SegmentRejectionLedger {
    struct RejectedSpan {
        std::int64_t inMs = 0;
        std::int64_t outMs = 0;

        RejectedSpan() = default;
        // Never reversed: the smaller argument is the in-point.
        RejectedSpan(std::int64_t a, std::int64_t b) : inMs(a < b ? a : b), outMs(a < b ? b : a) {}
        std::int64_t lengthMs() const { return outMs - inMs; }
        bool operator==(const RejectedSpan&) const = default;
    };

    // Overlap (intersection over union) at and above which a proposal counts as a rejected span.
    static constexpr double resurrectionIoU = 0.5;

    // Intersection over union; 0 when the spans do not overlap.
    static double overlapFraction(const RejectedSpan& a, const RejectedSpan& b);
    // A zero-length proposal is never suppressed; with a threshold of 0 or less any rejection suppresses.
    static bool isSuppressed(std::int64_t proposedInMs, std::int64_t proposedOutMs,
                             const std::vector<RejectedSpan>& rejected, double threshold);

    // The elements whose span (an (in, out) pair) no rejection suppresses, in their order.
    // `span` maps an element to a std::pair<std::int64_t, std::int64_t>.
    template <typename T, typename SpanOf>
    static std::vector<T> admissible(const std::vector<T>& elements, SpanOf&& span,
                                     const std::vector<RejectedSpan>& rejections, double threshold) {
        if (rejections.empty()) return elements;
        std::vector<T> out;
        for (const T& element : elements) {
            const std::pair<std::int64_t, std::int64_t> s = span(element);
            if (!isSuppressed(s.first, s.second, rejections, threshold)) out.push_back(element);
        }
        return out;
    }
};

} // namespace quillon::core
