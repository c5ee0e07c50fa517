#pragma once

namespace quillon::core {

// The kinds of work the job engine tracks.
enum class AssetJobKind {
    // The content-key pass of an opened library; ambient: shown as a lane, not as single jobs.
    contentKey,
};

} // namespace quillon::core
