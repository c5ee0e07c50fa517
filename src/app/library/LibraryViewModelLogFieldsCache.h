#pragma once

#include "app/library/LogFieldsReadBatch.h"
#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"

#include <optional>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The log-field views' reads of one clip under one palette, and the last result per clip and palette
// kept in memory so a view paints at once and reconciles afterwards. A missing profile means the
// palette in force for the active project, read when the call starts.
class LibraryViewModelLogFieldsCache {
public:
    explicit LibraryViewModelLogFieldsCache(LibraryViewModel& model) : model_(model) {}

    // Main thread: the stored entry for the clip and palette, however old; none without one.
    std::optional<LogInspectorBatch> cachedLogInspectorBatch(const core::AssetID& assetID,
                                                             const std::optional<core::LogSelectorProfile>& profile =
                                                                 std::nullopt);
    // Task side (blocking): one routing step to the clip's readable index and one batched read there;
    // stores the batch under (clip, palette id), replacing the earlier entry. Unreachable, with the
    // cache untouched, when the clip has no readable index.
    LogInspectorLoad loadLogInspectorBatch(const core::AssetID& assetID,
                                           const std::optional<core::LogSelectorProfile>& profile = std::nullopt);
    // Any thread: drops the clip's entries under every palette; the list form does it for every clip in
    // one main-thread hop.
    void invalidateLogInspectorCache(const core::AssetID& assetID);
    void invalidateLogInspectorCache(const std::vector<core::AssetID>& assetIDs);

private:
    core::LogSelectorProfile paletteOrInForce(const std::optional<core::LogSelectorProfile>& profile) const;

    LibraryViewModel& model_;
};

} // namespace quillon::app
