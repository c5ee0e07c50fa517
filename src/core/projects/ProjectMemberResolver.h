#pragma once

#include "core/common/AssetID.h"
#include "core/projects/ClipProject.h"
#include "core/projects/ProjectMember.h"
#include "core/projects/SequenceItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon::core {

// Finds the clip a project member or sequence item refers to: by content key first (exact text), then
// by the path key of its path hint. The content key always wins.
struct ProjectMemberResolver {
    // Content key ("ks1:<16 hex>:<size>") to clip.
    using ContentKeyMap = std::unordered_map<std::string, AssetID>;
    // PathKey::normalize of a file path to clip.
    using PathMap = std::unordered_map<std::string, AssetID>;

    static std::optional<AssetID> resolve(const std::optional<std::string>& contentKey,
                                          std::string_view pathHint, const ContentKeyMap& assetIDByContentKey,
                                          const PathMap& assetIDByPath);
    static std::optional<AssetID> resolve(const ProjectMember& member,
                                          const ContentKeyMap& assetIDByContentKey,
                                          const PathMap& assetIDByPath);
    static std::optional<AssetID> resolve(const SequenceItem& item, const ContentKeyMap& assetIDByContentKey,
                                          const PathMap& assetIDByPath);
    // For every clip pinned by a live project, the names of those projects: distinct and in natural order
    // when there are several. Clips that no project pins have no entry.
    static std::unordered_map<AssetID, std::vector<std::string>>
    projectNamesByAsset(const std::vector<ClipProject>& projects, const ContentKeyMap& assetIDByContentKey,
                        const PathMap& assetIDByPath);
};

} // namespace quillon::core
