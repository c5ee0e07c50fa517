#pragma once

#include "core/media/MediaAsset.h"

#include <QImage>

namespace quillon::app {

// Where the grid's thumbnails come from. thumbnail() blocks and is called on worker threads only; a
// null image means there is none for the clip.
class ThumbnailSource {
public:
    virtual ~ThumbnailSource() = default;
    virtual QImage thumbnail(const core::MediaAsset& asset) const = 0;
};

} // namespace quillon::app
