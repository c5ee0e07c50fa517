#include "index/sync/SidecarCASError.h"

#include <utility>

namespace quillon::index {

SidecarCASError::SidecarCASError(Kind kind, std::string path, int attempts, const std::string& description)
    : Error(kDomain, static_cast<int>(kind), description), kind_(kind), path_(std::move(path)),
      attempts_(attempts) {}

SidecarCASError SidecarCASError::retriesExhausted(std::string path, int attempts) {
    const std::string description = "sidecar CAS: " + std::to_string(attempts) +
                                    " reconcile rounds each lost the race at " + path +
                                    ": giving up rather than spinning — local edits remain in the index and "
                                    "the next write will merge them";
    return SidecarCASError(Kind::retriesExhausted, std::move(path), attempts, description);
}

SidecarCASError SidecarCASError::baselineVanished(std::string path) {
    const std::string description = "sidecar CAS: the sidecar at " + path +
                                    " was readable at the start of the write cycle and unreadable at the "
                                    "verify; refusing to overwrite what cannot be re-read";
    return SidecarCASError(Kind::baselineVanished, std::move(path), 0, description);
}

} // namespace quillon::index
