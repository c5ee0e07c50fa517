#include "app/views/grid/PosterFrameThumbnailSource.h"

#include "core/media/PosterFrame.h"

namespace quillon::app {

QImage PosterFrameThumbnailSource::thumbnail(const core::MediaAsset& asset) const {
    switch (asset.kind()) {
    case core::MediaKind::video:
    case core::MediaKind::image:
    case core::MediaKind::rawImage: break;
    case core::MediaKind::audio:
    case core::MediaKind::sidecar:
    case core::MediaKind::unknown: return {};
    }
    const auto poster = core::PosterFrame::grab(asset.url(), maxSide_);
    if (!poster) return {};
    QImage image(poster->rgba.data(), poster->width, poster->height, poster->width * 4, QImage::Format_RGBA8888);
    return image.copy(); // detaches from the frame's buffer
}

} // namespace quillon::app
