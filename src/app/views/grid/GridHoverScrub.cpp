#include "app/views/grid/GridHoverScrub.h"

#include "app/views/grid/GridCellBadges.h"

#include <algorithm>
#include <cmath>

namespace quillon::app {

GridHoverScrub::GridHoverScrub(core::AssetID id, core::MediaKind kind, std::optional<ClipWindow> window, Hooks hooks,
                               QObject* parent)
    : QObject(parent), id_(std::move(id)), kind_(kind), window_(window), hooks_(std::move(hooks)) {
    dwell_.setSingleShot(true);
    dwell_.setTimerType(Qt::PreciseTimer);
    dwell_.setInterval(dwellMs);
    connect(&dwell_, &QTimer::timeout, this, &GridHoverScrub::dwellFired);
}

int GridHoverScrub::spriteIndex(double localFraction, const Filmstrip& strip, std::optional<ClipWindow> window) {
    const int n = std::max(strip.frameCount, 1);
    double f = localFraction;
    if (window && strip.durationSeconds > 0) {
        const double clamped = std::clamp(localFraction, 0.0, 1.0);
        f = (double(window->inMs) / 1000 + clamped * double(window->outMs - window->inMs) / 1000) /
            strip.durationSeconds;
    }
    const double scaled = std::trunc(f * n);
    return int(std::clamp(scaled, 0.0, double(n - 1)));
}

int GridHoverScrub::peekFrameIndex(double fraction, const std::optional<Filmstrip>& strip) {
    if (!strip || strip->frameCount < 1) return 0;
    return int(std::clamp(std::trunc(fraction * strip->frameCount), 0.0, double(strip->frameCount - 1)));
}

std::optional<std::int64_t> GridHoverScrub::peekTMs(double fraction, const std::optional<Filmstrip>& strip,
                                                    std::optional<ClipWindow> window) {
    if (!strip) return std::nullopt;
    if (!window) return std::int64_t(std::trunc(fraction * strip->durationSeconds * 1000));
    const std::int64_t span = window->outMs - window->inMs;
    return window->inMs + std::clamp(std::int64_t(std::trunc(fraction * double(span))), std::int64_t(0), span);
}

QRectF GridHoverScrub::spriteRect(QSizeF size, const Filmstrip& strip, int index) {
    const double w = size.width(), h = size.height();
    double aspect = 16.0 / 9.0;
    if (strip.cellSize.height() > 0) aspect = strip.cellSize.width() / strip.cellSize.height();
    else if (h > 0) aspect = w / h;
    double frameW = 0, frameH = 0;
    if (h <= 0) {
        frameW = aspect >= 16.0 / 9.0 ? h * aspect : w;
        frameH = aspect >= 16.0 / 9.0 ? h : w / aspect;
    } else if (w / h <= aspect) {
        frameW = h * aspect;
        frameH = h;
    } else {
        frameW = w;
        frameH = w / aspect;
    }
    const double x = -(index * frameW) - (frameW - w) / 2;
    const double y = (h - frameH) / 2;
    return QRectF(x, y, frameW * std::max(strip.frameCount, 1), frameH);
}

GridHoverScrub::Content GridHoverScrub::content(const Loaded& loaded) const {
    if (hoverFrameIndex_ && loaded.filmstrip) return Content::scrubFrame;
    if (window_ && loaded.filmstrip) return Content::subClipPoster;
    if (kind_ == core::MediaKind::audio && loaded.waveformPeaks) return Content::waveform;
    if (loaded.thumbnail) return Content::thumbnail;
    if (kind_ == core::MediaKind::audio && loaded.waveformLoading) return Content::waveformLoading;
    return Content::placeholder;
}

std::string_view GridHoverScrub::placeholderSymbol(core::MediaKind kind) { return GridCellBadges::kindSymbol(kind); }

void GridHoverScrub::move(QPointF point, QSizeF size) {
    if (!isHovered_) isHovered_ = true;
    if ((hooks_.isOffline && hooks_.isOffline(id_)) || size.width() <= 0) return;
    const double t = std::clamp(point.x() / size.width(), 0.0, 0.9999);
    switch (kind_) {
    case core::MediaKind::audio:
        if (!waveformSeconds_ && !waveformLoading_ && hooks_.loadWaveform) hooks_.loadWaveform();
        hoverFraction_ = t;
        if (hooks_.beginAudition) hooks_.beginAudition(id_, waveformSeconds_.value_or(0));
        if (hooks_.scrubAudition) hooks_.scrubAudition(t);
        if (hooks_.recordPrecacheActivity) hooks_.recordPrecacheActivity();
        emit changed();
        return;
    case core::MediaKind::sidecar:
    case core::MediaKind::unknown:
        return;
    case core::MediaKind::video:
    case core::MediaKind::image:
    case core::MediaKind::rawImage:
        break;
    }
    lastHoverFrac_ = t;
    armOrFollowPeek();
    if (kind_ != core::MediaKind::video || !hasThumbnail_) return;
    if (!filmstrip_) {
        if (!filmstripLoading_ && hooks_.loadFilmstrip) hooks_.loadFilmstrip();
        return;
    }
    const int index = spriteIndex(t, *filmstrip_, window_);
    if (hoverFrameIndex_ != index) {
        hoverFrameIndex_ = index;
        emit changed();
    }
}

void GridHoverScrub::leave() {
    isHovered_ = false;
    hoverFrameIndex_.reset();
    if (kind_ == core::MediaKind::audio) {
        hoverFraction_.reset();
        if (hooks_.endAudition) hooks_.endAudition(id_);
    }
    dwell_.stop();
    lastSentPeekFrameIndex_.reset();
    if (hooks_.endPeek) hooks_.endPeek(id_);
    emit changed();
}

void GridHoverScrub::armOrFollowPeek() {
    if (hooks_.peekingAsset && hooks_.peekingAsset() == id_) {
        const int i = peekFrameIndex(lastHoverFrac_, filmstrip_);
        if (lastSentPeekFrameIndex_ == i) return;
        lastSentPeekFrameIndex_ = i;
        if (hooks_.updatePeek) hooks_.updatePeek(id_, peekTMs(lastHoverFrac_, filmstrip_, window_));
        return;
    }
    if (dwell_.isActive()) return;
    dwell_.start();
}

void GridHoverScrub::dwellFired() {
    lastSentPeekFrameIndex_ = peekFrameIndex(lastHoverFrac_, filmstrip_);
    if (hooks_.beginPeek) hooks_.beginPeek(id_, peekTMs(lastHoverFrac_, filmstrip_, window_));
}

} // namespace quillon::app
