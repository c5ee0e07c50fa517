#include "core/concurrency/Deadline.h"

#include "core/common/Log.h"

#include <atomic>

namespace quillon::core::detail {
namespace {
std::atomic<std::size_t> abandoned{0};
}

bool reserveBlockingThread() {
    const std::size_t now = abandoned.load();
    if (now < kMaxAbandonedThreads) return true;
    log::error("[deadline] refusing new work: {} operations are still running past their limits", now);
    return false;
}

void noteAbandoned(const char* where) {
    const std::size_t now = ++abandoned;
    log::warning("[deadline] {} gave up waiting; {} abandoned operation(s) still running", where, now);
}

void noteAbandonedFinished() { --abandoned; }

std::size_t abandonedThreadCount() { return abandoned.load(); }

std::optional<std::chrono::nanoseconds> toLimit(double seconds) {
    if (!std::isfinite(seconds) || !(seconds > 0)) return std::nullopt;
    // Ten years: far beyond any real limit, and safe to add to the steady clock.
    constexpr double maxSeconds = 10.0 * 365 * 24 * 3600;
    if (seconds >= maxSeconds) seconds = maxSeconds;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

} // namespace quillon::core::detail
