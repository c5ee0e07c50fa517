#pragma once

#include "core/common/AssetID.h"
#include "core/projects/ProjectMember.h"
#include "core/projects/ProjectRowStore.h"

#include <unordered_set>
#include <vector>

namespace quillon::core {

// Which members of the open project must be looked up again, and the offline marks of a recheck.
struct OfflineRecovery {
    struct Mark {
        AssetID id;
        bool offline = false; // true: unreachable; false: reachable again
        bool operator==(const Mark&) const = default;
    };
    struct MarkDelta {
        std::unordered_set<AssetID> wentOffline;
        std::unordered_set<AssetID> cameBackOnline;
        bool isEmpty() const { return wentOffline.empty() && cameBackOnline.empty(); }
        bool operator==(const MarkDelta&) const = default;
    };

    // The members without a live row (no row, or an offline one), in input order.
    static std::vector<ProjectMember> membersNeedingRecheck(const std::vector<ProjectMember>& members,
                                                            const ProjectRowStore& store);
    // Some member resolves to a row marked offline.
    static bool hasOfflinePlaceholders(const std::vector<ProjectMember>& members,
                                       const ProjectRowStore& store);
    // Applies the marks in order (the last mark of an id decides).
    static void apply(const std::vector<Mark>& marks, std::unordered_set<AssetID>& offlineIDs);
    // What the marks change against the set as it was before them.
    static MarkDelta delta(const std::vector<Mark>& marks, const std::unordered_set<AssetID>& before);
};

} // namespace quillon::core
