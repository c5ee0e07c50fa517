#include "core/library/SidecarWriteCoalescer.h"

namespace quillon::core {

std::optional<SidecarWriteCoalescer::Clock::time_point> SidecarWriteCoalescer::nextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& [path, deadline] : deadlines_)
        if (!next || deadline < *next) next = deadline;
    return next;
}

void SidecarWriteCoalescer::mark(const std::string& path, double after, Clock::time_point now) {
    deadlines_[path] = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(after));
}

std::vector<std::string> SidecarWriteCoalescer::due(Clock::time_point now) {
    // The map is ordered by path, so the due paths come out sorted.
    std::vector<std::string> paths;
    for (auto it = deadlines_.begin(); it != deadlines_.end();) {
        if (it->second <= now) {
            paths.push_back(it->first);
            it = deadlines_.erase(it);
        } else {
            ++it;
        }
    }
    return paths;
}

std::vector<std::string> SidecarWriteCoalescer::drain() {
    std::vector<std::string> paths;
    paths.reserve(deadlines_.size());
    for (const auto& [path, deadline] : deadlines_) paths.push_back(path);
    deadlines_.clear();
    return paths;
}

} // namespace quillon::core
