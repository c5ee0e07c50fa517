#pragma once

#include "app/library/LibraryState.h"
#include "core/media/MediaAsset.h"

#include <QString>

namespace quillon::app {

// The name lines under a cell's picture and their tool tip, all plain text: the logged display name
// over the file name when logged names are shown, a sub-clip's name over its file name, else the name.
struct GridCellNameBlock {
    QString name;
    QString fileName; // empty for a one-line block
    QString tooltip;  // empty for none

    static GridCellNameBlock of(const LibraryState& state, const core::MediaAsset& asset);
};

} // namespace quillon::app
