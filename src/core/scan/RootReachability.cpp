#include "core/scan/RootReachability.h"

#include "core/concurrency/Deadline.h"
#include "core/platform/VolumeLocator.h"
#include "core/scan/VolumeHealthTracker.h"

#include <system_error>
#include <thread>

namespace quillon::core {

namespace fs = std::filesystem;

std::vector<fs::path> RootReachability::reachableRootsConcurrently(const std::vector<fs::path>& roots,
                                                                  const Probe& probe) {
    std::vector<char> answers(roots.size(), 0);
    const auto ask = [&](std::size_t i) {
        try {
            answers[i] = probe(roots[i]) ? 1 : 0;
        } catch (...) {
            answers[i] = 0;
        }
    };
    {
        std::vector<std::jthread> probes;
        probes.reserve(roots.size());
        for (std::size_t i = 0; i < roots.size(); ++i) {
            try {
                probes.emplace_back(ask, i);
            } catch (const std::system_error&) {
                ask(i); // no thread to be had: probe here
            }
        }
    }
    std::vector<fs::path> reachable;
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (answers[i]) reachable.push_back(roots[i]);
    return reachable;
}

bool RootReachability::probe(const fs::path& root) {
    const auto answered = Deadline::bounded(probeLimitSeconds, [root] {
        std::error_code ec;
        // Opening the iterator reads the first entry.
        const fs::directory_iterator first(root, fs::directory_options::none, ec);
        return !ec;
    });
    return answered.value_or(false);
}

std::optional<fs::path> RootReachability::externalVolumeRoot(const fs::path& url) {
    return externalVolumeRoot(url, VolumeLocator::shared());
}

std::optional<fs::path> RootReachability::externalVolumeRoot(const fs::path& url, VolumeLocator& volumes) {
    std::string root = VolumeHealthTracker::volumeRootPath(url.native(), volumes);
    if (root == "/") return std::nullopt;
    return fs::path(std::move(root));
}

} // namespace quillon::core
