#include "core/platform/BenchOpenCounters.h"

#include <cstdlib>
#include <utility>

namespace quillon::core {

BenchOpenCounters& BenchOpenCounters::shared() {
    static BenchOpenCounters instance;
    return instance;
}

bool BenchOpenCounters::isEnabled() {
    static const bool enabled = std::getenv("QUILL_BENCH_COUNT_OPENS") != nullptr;
    return enabled;
}

void BenchOpenCounters::record(const std::string& kind) {
    std::lock_guard lock(mutex_);
    ++counts_[kind];
}

std::map<std::string, std::int64_t> BenchOpenCounters::snapshot() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::map<std::string, std::int64_t> BenchOpenCounters::drain() {
    std::lock_guard lock(mutex_);
    return std::exchange(counts_, {});
}

} // namespace quillon::core
