#pragma once

#include "app/views/grid/ThumbnailSource.h"

namespace quillon::app {

// Thumbnails of pictures (video, image and raw image clips): the file's first frame, decoded and scaled
// to fit `maxSide` pixels. Other kinds have none.
class PosterFrameThumbnailSource : public ThumbnailSource {
public:
    explicit PosterFrameThumbnailSource(int maxSide = 320) : maxSide_(maxSide) {}
    QImage thumbnail(const core::MediaAsset& asset) const override;

private:
    int maxSide_;
};

} // namespace quillon::app
