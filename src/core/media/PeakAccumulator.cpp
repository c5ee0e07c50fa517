#include "core/media/PeakAccumulator.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

namespace {

float maxOf(const float* begin, std::int64_t n) {
    float peak = 0;
    for (std::int64_t i = 0; i < n; ++i)
        peak = std::max(peak, begin[i]);
    return peak;
}

} // namespace

PeakAccumulator::PeakAccumulator(std::int64_t bucketCount)
    : bucketCount_(std::max<std::int64_t>(bucketCount, 1)), capacity_(8 * bucketCount_),
      reservoir_(static_cast<std::size_t>(capacity_), 0.0F) {}

void PeakAccumulator::add(const float* samples, std::int64_t count) {
    if (count <= 0) return;
    std::lock_guard guard(lock_);
    if (static_cast<std::int64_t>(absScratch_.size()) < count) absScratch_.assign(static_cast<std::size_t>(count), 0.0F);
    for (std::int64_t i = 0; i < count; ++i)
        absScratch_[static_cast<std::size_t>(i)] = std::fabs(samples[i]);
    const float* mags = absScratch_.data();

    std::int64_t p = 0;
    while (p < count) {
        if (curCount_ > 0) {
            const std::int64_t n = std::min(count - p, samplesPerCell_ - curCount_);
            curPeak_ = std::max(curPeak_, maxOf(mags + p, n));
            curCount_ += n;
            p += n;
            if (curCount_ == samplesPerCell_) {
                if (filled_ < capacity_) {
                    reservoir_[static_cast<std::size_t>(filled_++)] = curPeak_;
                    curPeak_ = 0;
                    curCount_ = 0;
                } else {
                    compact(); // the cell stays open and now needs as many samples again
                }
            }
        } else if (count - p < samplesPerCell_) {
            curPeak_ = std::max(curPeak_, maxOf(mags + p, count - p));
            curCount_ = count - p;
            p = count;
        } else if (filled_ == capacity_) {
            curPeak_ = maxOf(mags + p, samplesPerCell_);
            curCount_ = samplesPerCell_;
            p += samplesPerCell_;
            compact();
        } else {
            const std::int64_t m = std::min(capacity_ - filled_, (count - p) / samplesPerCell_);
            for (std::int64_t i = 0; i < m; ++i)
                reservoir_[static_cast<std::size_t>(filled_ + i)] = maxOf(mags + p + i * samplesPerCell_, samplesPerCell_);
            filled_ += m;
            p += m * samplesPerCell_;
        }
    }
}

void PeakAccumulator::compact() {
    const std::int64_t half = (filled_ + 1) / 2;
    for (std::int64_t i = 0; i < half; ++i) {
        const float a = reservoir_[static_cast<std::size_t>(2 * i)];
        const float b = 2 * i + 1 < filled_ ? reservoir_[static_cast<std::size_t>(2 * i + 1)] : 0.0F;
        reservoir_[static_cast<std::size_t>(i)] = std::max(a, b);
    }
    filled_ = half;
    samplesPerCell_ *= 2;
}

std::vector<float> PeakAccumulator::finish() {
    std::lock_guard guard(lock_);
    if (curCount_ > 0) {
        if (filled_ >= capacity_) compact();
        reservoir_[static_cast<std::size_t>(filled_++)] = curPeak_;
        curPeak_ = 0;
        curCount_ = 0;
    }
    std::vector<float> buckets(static_cast<std::size_t>(bucketCount_), 0.0F);
    if (filled_ == 0) return buckets;
    const std::int64_t f = filled_;
    const std::int64_t b = bucketCount_;
    for (std::int64_t i = 0; i < b; ++i) {
        const std::int64_t lo = f * i / b;
        const std::int64_t hi = std::min(std::max(lo + 1, std::min(f * (i + 1) / b, f)), f);
        float peak = 0;
        for (std::int64_t c = lo; c < hi; ++c)
            peak = std::max(peak, reservoir_[static_cast<std::size_t>(c)]);
        buckets[static_cast<std::size_t>(i)] = std::min(peak, 1.0F);
    }
    return buckets;
}

} // namespace quillon::core
