#pragma once

#include "core/recyclebin/BinPresence.h"
#include "core/recyclebin/BinTier.h"

#include <optional>

namespace quillon::core {

// Pure rules of the recycle bin.
struct RecycleBinPolicy {
    // purged for a purged entry; volumeOffline when the volume is not mounted; unknown when the existence
    // check did not answer; else present or missing.
    static BinPresence presence(BinTier tier, bool volumeMounted, std::optional<bool> exists) {
        if (tier == BinTier::purged) return BinPresence::purged;
        if (!volumeMounted) return BinPresence::volumeOffline;
        if (!exists) return BinPresence::unknown;
        return *exists ? BinPresence::present : BinPresence::missing;
    }
};

} // namespace quillon::core
