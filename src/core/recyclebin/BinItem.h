#pragma once

#include "core/recyclebin/BinIdentity.h"
#include "core/recyclebin/BinTier.h"

#include <optional>
#include <string>

namespace quillon::core {

// One file in the recycle bin. Times are seconds since 1970.
struct BinItem {
    BinIdentity identity;
    BinTier tier = BinTier::binned;
    double binnedAt = 0;
    std::optional<std::string> reason;
    std::string device;
    std::optional<std::string> stagedPath; // where a staged file now is; outside input, stored only
    std::optional<double> purgedAt;
    std::optional<std::string> note;
    std::optional<std::string> volumeRoot;
    std::optional<double> restoredAt; // the restore tombstone

    const std::string& id() const { return identity.path; }
    // In the bin: never restored, or binned again after the last restore.
    bool isLive() const { return !restoredAt || *restoredAt < binnedAt; }

    bool operator==(const BinItem&) const = default;
};

} // namespace quillon::core
