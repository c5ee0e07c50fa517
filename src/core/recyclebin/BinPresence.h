#pragma once

#include <string_view>

namespace quillon::core {

// The class of one file on disk as seen now.
enum class BinPresence {
    present,
    missing,
    volumeOffline, // its volume is not mounted
    unknown,       // the check did not answer in time
    purged,        // deleted for good; the disk was not asked
};

constexpr std::string_view toString(BinPresence presence) {
    switch (presence) {
    case BinPresence::present:
        return "present";
    case BinPresence::missing:
        return "missing";
    case BinPresence::volumeOffline:
        return "volumeOffline";
    case BinPresence::unknown:
        return "unknown";
    case BinPresence::purged:
        return "purged";
    }
    return "unknown";
}

} // namespace quillon::core
