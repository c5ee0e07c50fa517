#pragma once

#include "core/recyclebin/BinPresence.h"

#include <cstdint>
#include <string>

namespace quillon::core {

// A project's members counted by presence, and the header text that tells how many cannot be reached.
struct ProjectPresenceSummary {
    std::int64_t present = 0;
    std::int64_t missing = 0; // purged files count here too
    std::int64_t volumeOffline = 0;
    std::int64_t unknown = 0;

    std::int64_t total() const { return present + missing + volumeOffline + unknown; }
    std::int64_t unreachable() const { return missing + volumeOffline + unknown; }

    template <class Range> static ProjectPresenceSummary tally(const Range& presences) {
        ProjectPresenceSummary s;
        for (BinPresence p : presences)
            s.add(p);
        return s;
    }
    // "3 on a drive that isn't connected · 1 missing"; empty when nothing is unreachable.
    std::string headerLabel() const;

    bool operator==(const ProjectPresenceSummary&) const = default;

private:
    void add(BinPresence presence);
};

} // namespace quillon::core
