#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace quillon::core {

// Reduces one channel of PCM, of a length it is never told, to a fixed number of peak buckets in bounded
// memory: a reservoir of 8 × bucketCount cells, each the peak of a power-of-two run of samples, halved
// whenever it fills. The result does not depend on how the samples are split over add() calls.
// Thread-safe.
class PeakAccumulator {
public:
    explicit PeakAccumulator(std::int64_t bucketCount);

    // Feeds the first `count` samples in time order; their magnitudes count.
    void add(const float* samples, std::int64_t count);
    void add(const std::vector<float>& samples, std::int64_t count) { add(samples.data(), count); }
    // The bucket peaks, each in 0...1 (all 0 without samples). Called once, after the last add().
    std::vector<float> finish();

private:
    void compact();

    std::mutex lock_;
    std::int64_t bucketCount_;
    std::int64_t capacity_;
    std::vector<float> reservoir_;
    std::int64_t filled_ = 0;
    std::int64_t samplesPerCell_ = 1;
    float curPeak_ = 0;
    std::int64_t curCount_ = 0;
    std::vector<float> absScratch_;
};

} // namespace quillon::core
