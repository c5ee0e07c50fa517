#include "core/jobs/QuitGuard.h"

#include <algorithm>
#include <vector>

namespace quillon::core {
namespace {

std::string counted(std::int64_t n, const char* noun) {
    return std::to_string(n) + noun + (n == 1 ? "" : "s");
}

} // namespace

QuitGuard::Decision QuitGuard::decide(const Activity& activity) {
    const std::int64_t ai = std::max<std::int64_t>(activity.aiJobCount, 0);
    const std::int64_t background = std::max<std::int64_t>(activity.backgroundTaskCount, 0);
    const std::int64_t total = ai + background + (activity.offloadActive ? 1 : 0);
    if (total < 1) return {};

    std::vector<std::string> parts;
    if (activity.offloadActive) parts.emplace_back("a file copy / offload");
    if (ai > 0) parts.push_back(counted(ai, " AI job"));
    if (background > 0) parts.push_back(counted(background, " background task"));
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) joined += ", ";
        joined += part;
    }
    std::string message = std::to_string(total) + " " + (total == 1 ? "task is" : "tasks are") + " still running (" +
                          joined + "). " + "Quitting now will interrupt " +
                          (activity.offloadActive ? "the copy — files may be left incomplete."
                                                  : "it and its work will be lost.");
    return Decision{true, total, std::move(message)};
}

} // namespace quillon::core
