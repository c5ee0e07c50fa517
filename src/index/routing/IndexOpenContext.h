#pragma once

#include "index/lease/IndexLeaseFileSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillon::core {
class UserDefaults;
class VolumeLocator;
} // namespace quillon::core

namespace quillon::index {

// What opening a volume's index needs from its caller.
struct IndexOpenContext {
    // Read for "Quillon.indexOnNetworkShare"; the standard defaults when none.
    const core::UserDefaults* defaults = nullptr;
    // The shared locator when none.
    core::VolumeLocator* locator = nullptr;
    // Shows a one-line status text to the user.
    std::function<void(const std::string&)> status;
    // Told, on the lease heartbeat's thread, that another machine took the canonical index's lease
    // over (with its name when known).
    std::function<void(const std::optional<std::string>&)> leaseLost;
    // Time limits in seconds: the one-time seeding of a boot-disk copy, and the lease and open of a
    // canonical index.
    double seedSeconds = 20;
    double canonicalSeconds = 3;
    // The lock files' file system; the disk when none.
    std::shared_ptr<IndexLeaseFileSystem> leaseFileSystem;
};

} // namespace quillon::index
