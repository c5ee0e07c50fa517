#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quillon::core {

// Counts file opens by kind for benchmark runs. Producers record only while isEnabled() (the environment
// variable "QUILL_BENCH_COUNT_OPENS" is present, read once). Thread-safe.
class BenchOpenCounters {
public:
    static BenchOpenCounters& shared();
    static bool isEnabled();

    void record(const std::string& kind);
    std::map<std::string, std::int64_t> snapshot() const;
    // The counts, leaving none.
    std::map<std::string, std::int64_t> drain();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> counts_;
};

} // namespace quillon::core
