#pragma once

#include "core/library/FolderNode.h"
#include "core/media/MediaAsset.h"

#include <filesystem>
#include <vector>

namespace quillon::core {

// The folders under a root that hold media, with their asset counts, from the records' paths alone
// (the disk is never read). Subfolders are in natural order by name.
struct FolderTreeBuilder {
    static FolderNode build(const std::filesystem::path& root, const std::vector<MediaAsset>& assets);
};

} // namespace quillon::core
