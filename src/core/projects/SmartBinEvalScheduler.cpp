#include "core/projects/SmartBinEvalScheduler.h"

#include <algorithm>

namespace quillon::core {

SmartBinEvalScheduler::SmartBinEvalScheduler(std::int64_t limit)
    : maxConcurrent(std::max<std::int64_t>(limit, 1)) {}

bool SmartBinEvalScheduler::request(std::string_view binID) {
    const std::string id(binID);
    if (running.contains(id)) return false;
    if (!pending.empty() && pending.front() == id) return false;
    std::erase(pending, id);
    pending.insert(pending.begin(), id);
    return true;
}

std::optional<std::string> SmartBinEvalScheduler::next() {
    if (static_cast<std::int64_t>(running.size()) >= maxConcurrent || pending.empty()) return std::nullopt;
    std::string id = pending.front();
    pending.erase(pending.begin());
    running.insert(id);
    return id;
}

void SmartBinEvalScheduler::finished(std::string_view binID) {
    running.erase(std::string(binID));
}

void SmartBinEvalScheduler::cancel(std::string_view binID) {
    const std::string id(binID);
    std::erase(pending, id);
    running.erase(id);
}

} // namespace quillon::core
