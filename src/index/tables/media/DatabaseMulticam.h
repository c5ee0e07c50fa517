#pragma once

#include "core/multicam/MulticamGrouping.h"
#include "core/multicam/MulticamStack.h"
#include "index/db/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// Multicam stacks. When closed: reads answer empty, the upsert does nothing, the delete is false.
// Reads and writes throw DatabaseError on any failed statement (a failed step included).
class DatabaseMulticam {
public:
    explicit DatabaseMulticam(Database& database) : database_(database) {}

    // Capture facts of the clips that have an `assets` row (400 ids per statement), in no set order.
    std::vector<core::CandidateAssetInfo> multicamCandidateAssetInfo(const std::vector<std::string>& ids);
    std::vector<core::CandidateGroup> multicamCandidateGroups(
        const std::vector<std::string>& ids,
        double captureToleranceSeconds = core::MulticamGrouping::defaultCaptureToleranceSeconds);
    // One transaction: the stack row (created_at of the first write kept) and its whole member set,
    // each member with the content key the index holds for it now. All or nothing.
    void upsertMulticamStack(const core::MulticamStack& stack);
    // Members ordered by asset id.
    std::optional<core::MulticamStack> multicamStack(const std::string& id);
    // Stacks holding the clip, by stack id.
    std::vector<core::MulticamStack> multicamStacks(const std::string& containingAsset);
    // Every stack, by id.
    std::vector<core::MulticamStack> allMulticamStacks();
    // True when a stack row was deleted; its members go with it.
    bool deleteMulticamStack(const std::string& id);

private:
    static std::optional<core::MulticamStack> multicamStack(Database::Access& access, const std::string& id);
    static std::vector<core::MulticamStack::Member> stackMembers(Database::Access& access,
                                                                 const std::string& stackID);
    static std::vector<core::MulticamStack> multicamStacks(Database::Access& access,
                                                           const std::vector<std::string>& ids);

    Database& database_;
};

} // namespace quillon::index
