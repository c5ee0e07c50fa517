#include "app/views/grid/GridThumbnailCache.h"

#include <QMetaObject>

namespace quillon::app {

namespace {

// Entries kept before images of clips no longer wanted are dropped.
constexpr std::size_t kKeptEntries = 2048;

} // namespace

GridThumbnailCache::GridThumbnailCache(std::shared_ptr<const ThumbnailSource> source, int threads, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
    pool_.setMaxThreadCount(threads);
}

GridThumbnailCache::~GridThumbnailCache() {
    {
        std::lock_guard lock(wanted_->mutex);
        wanted_->ids.clear();
    }
    pool_.clear();
    pool_.waitForDone();
}

const QImage* GridThumbnailCache::find(const core::AssetID& id, std::int64_t epoch) const {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.epoch != epoch || it->second.image.isNull()) return nullptr;
    return &it->second.image;
}

bool GridThumbnailCache::isLoading(const core::AssetID& id) const {
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second.loading;
}

void GridThumbnailCache::request(const core::MediaAsset& asset, std::int64_t epoch) {
    {
        std::lock_guard lock(wanted_->mutex);
        wanted_->ids.insert(asset.id());
    }
    Entry& entry = entries_[asset.id()];
    if (entry.epoch == epoch && (entry.loading || !entry.image.isNull())) return;
    entry = Entry{epoch, {}, true};
    pool_.start([this, asset, epoch, source = source_, wanted = wanted_] {
        {
            std::lock_guard lock(wanted->mutex);
            if (!wanted->ids.contains(asset.id())) {
                QMetaObject::invokeMethod(this, [this, id = asset.id(), epoch] { deliver(id, epoch, {}); },
                                          Qt::QueuedConnection);
                return;
            }
        }
        QImage image = source->thumbnail(asset);
        QMetaObject::invokeMethod(
            this, [this, id = asset.id(), epoch, image = std::move(image)] { deliver(id, epoch, image); },
            Qt::QueuedConnection);
    });
}

void GridThumbnailCache::release(const core::AssetID& id) {
    std::lock_guard lock(wanted_->mutex);
    wanted_->ids.erase(id);
}

void GridThumbnailCache::waitForLoads() { pool_.waitForDone(); }

void GridThumbnailCache::deliver(const core::AssetID& id, std::int64_t epoch, QImage image) {
    const auto it = entries_.find(id);
    // A load of an older epoch, or of a clip dropped meanwhile, is not stored.
    if (it == entries_.end() || it->second.epoch != epoch || !it->second.loading) return;
    it->second.loading = false;
    if (image.isNull()) {
        it->second.epoch = -1; // skipped or failed: a later request tries again
        return;
    }
    it->second.image = std::move(image);
    if (entries_.size() > kKeptEntries) evictUnwanted();
    emit thumbnailReady(id);
}

void GridThumbnailCache::evictUnwanted() {
    std::lock_guard lock(wanted_->mutex);
    for (auto it = entries_.begin(); it != entries_.end();)
        it = !it->second.loading && !wanted_->ids.contains(it->first) ? entries_.erase(it) : std::next(it);
}

} // namespace quillon::app
