#include "core/projects/OfflineRecovery.h"

namespace quillon::core {

std::vector<ProjectMember> OfflineRecovery::membersNeedingRecheck(const std::vector<ProjectMember>& members,
                                                                  const ProjectRowStore& store) {
    std::vector<ProjectMember> out;
    for (const ProjectMember& m : members)
        if (!store.resolveLive(m)) out.push_back(m);
    return out;
}

bool OfflineRecovery::hasOfflinePlaceholders(const std::vector<ProjectMember>& members,
                                             const ProjectRowStore& store) {
    for (const ProjectMember& m : members)
        if (const auto row = store.resolve(m); row && store.offlineIDs().contains(row->id())) return true;
    return false;
}

void OfflineRecovery::apply(const std::vector<Mark>& marks, std::unordered_set<AssetID>& offlineIDs) {
    for (const Mark& mark : marks) {
        if (mark.offline)
            offlineIDs.insert(mark.id);
        else
            offlineIDs.erase(mark.id);
    }
}

OfflineRecovery::MarkDelta OfflineRecovery::delta(const std::vector<Mark>& marks,
                                                  const std::unordered_set<AssetID>& before) {
    MarkDelta out;
    for (const Mark& mark : marks) {
        const bool wasOffline = before.contains(mark.id);
        if (mark.offline && !wasOffline) out.wentOffline.insert(mark.id);
        if (!mark.offline && wasOffline) out.cameBackOnline.insert(mark.id);
    }
    return out;
}

} // namespace quillon::core
