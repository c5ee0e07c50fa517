#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/common/AssetID.h"
#include "core/media/MediaAsset.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace quillon::app {

// The grid's thumbnails in memory, keyed by clip and derivative-cache epoch, loaded from a
// ThumbnailSource on worker threads; the main thread only stores and reads finished images. A clip
// released before its load starts is skipped, so scrolling past clips costs no decoding.
class GridThumbnailCache : public QObject {
    Q_OBJECT

public:
    explicit GridThumbnailCache(std::shared_ptr<const ThumbnailSource> source, int threads = 2,
                                QObject* parent = nullptr);
    ~GridThumbnailCache() override;

    // The clip's thumbnail made under `epoch`; null while none is loaded.
    const QImage* find(const core::AssetID& id, std::int64_t epoch) const;
    // Loads the clip's thumbnail unless it is loaded or loading under `epoch`; the clip is wanted
    // until released.
    void request(const core::MediaAsset& asset, std::int64_t epoch);
    void release(const core::AssetID& id);
    // Whether a load of the clip is queued or running.
    bool isLoading(const core::AssetID& id) const;
    // Blocks until every started load has finished (their results still arrive through the event loop).
    void waitForLoads();

signals:
    void thumbnailReady(const quillon::core::AssetID& id);

private:
    struct Entry {
        std::int64_t epoch = -1;
        QImage image;
        bool loading = false;
    };
    struct Wanted {
        std::mutex mutex;
        std::unordered_set<core::AssetID> ids;
    };

    void deliver(const core::AssetID& id, std::int64_t epoch, QImage image);
    void evictUnwanted();

    std::shared_ptr<const ThumbnailSource> source_;
    std::shared_ptr<Wanted> wanted_ = std::make_shared<Wanted>();
    std::unordered_map<core::AssetID, Entry> entries_;
    QThreadPool pool_;
};

} // namespace quillon::app
