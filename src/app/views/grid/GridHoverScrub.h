#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaKind.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace quillon::app {

// What the pointer does over the picture area of one grid cell: scrubs a video's filmstrip, moves an
// audio clip's playhead and auditions it, and after a short dwell peeks at a video or still in the
// preview pane. The grid keeps one for the hovered cell and feeds it the cell's loaded media.
class GridHoverScrub : public QObject {
    Q_OBJECT

public:
    // The filmstrip sprite: one row of `frameCount` frames of `cellSize` each.
    struct Filmstrip {
        int frameCount = 0;
        QSizeF cellSize;
        double durationSeconds = 0;
    };
    // A sub-clip's window in the parent file, in milliseconds.
    struct ClipWindow {
        std::int64_t inMs = 0;
        std::int64_t outMs = 0;
    };
    // The library and media services the hover drives.
    struct Hooks {
        std::function<bool(const core::AssetID&)> isOffline;
        // The clip the preview pane is peeking at, if any.
        std::function<std::optional<core::AssetID>()> peekingAsset;
        std::function<void(const core::AssetID&, std::optional<std::int64_t> tMs)> beginPeek;
        std::function<void(const core::AssetID&, std::optional<std::int64_t> tMs)> updatePeek;
        std::function<void(const core::AssetID&)> endPeek;
        std::function<void()> loadFilmstrip;
        std::function<void()> loadWaveform;
        std::function<void(const core::AssetID&, double durationHint)> beginAudition;
        std::function<void(double fraction)> scrubAudition;
        std::function<void(const core::AssetID&)> endAudition;
        std::function<void()> recordPrecacheActivity;
    };

    static constexpr int dwellMs = 120;

    // What the picture area shows, first match wins.
    enum class Content { scrubFrame, subClipPoster, waveform, thumbnail, waveformLoading, placeholder };
    struct Loaded {
        bool thumbnail = false;
        bool filmstrip = false;      // the strip and its sprite image
        bool waveformPeaks = false;  // a waveform with peaks
        bool waveformLoading = false;
    };
    Content content(const Loaded& loaded) const;
    // The symbol drawn for a clip with nothing loaded.
    static std::string_view placeholderSymbol(core::MediaKind kind);

    GridHoverScrub(core::AssetID id, core::MediaKind kind, std::optional<ClipWindow> window, Hooks hooks,
                   QObject* parent = nullptr);

    // Media the cell has loaded so far.
    void setThumbnailLoaded(bool loaded) { hasThumbnail_ = loaded; }
    void setFilmstrip(std::optional<Filmstrip> strip) { filmstrip_ = strip; }
    void setFilmstripLoading(bool loading) { filmstripLoading_ = loading; }
    // The cached waveform's duration, when there is one.
    void setWaveform(std::optional<double> durationSeconds) { waveformSeconds_ = durationSeconds; }
    void setWaveformLoading(bool loading) { waveformLoading_ = loading; }

    // A pointer move at `point` in an area of `size`, and the pointer leaving it.
    void move(QPointF point, QSizeF size);
    void leave();

    bool isHovered() const { return isHovered_; }
    std::optional<int> hoverFrameIndex() const { return hoverFrameIndex_; }
    std::optional<double> hoverFraction() const { return hoverFraction_; }
    double lastHoverFrac() const { return lastHoverFrac_; }
    bool dwellArmed() const { return dwell_.isActive(); }

    // The sprite frame for a pointer fraction; a sub-clip's fraction maps into its window of the parent.
    static int spriteIndex(double localFraction, const Filmstrip& strip, std::optional<ClipWindow> window);
    // The frame and time (ms) a peek shows for the last pointer fraction.
    static int peekFrameIndex(double fraction, const std::optional<Filmstrip>& strip);
    static std::optional<std::int64_t> peekTMs(double fraction, const std::optional<Filmstrip>& strip,
                                               std::optional<ClipWindow> window);
    // Where the whole sprite is drawn so frame `index` fills an area of `size`, centred and cropped.
    static QRectF spriteRect(QSizeF size, const Filmstrip& strip, int index);

signals:
    // The picture area's content changed (frame index, playhead).
    void changed();

private:
    void armOrFollowPeek();
    void dwellFired();

    core::AssetID id_;
    core::MediaKind kind_;
    std::optional<ClipWindow> window_;
    Hooks hooks_;
    bool hasThumbnail_ = false;
    std::optional<Filmstrip> filmstrip_;
    bool filmstripLoading_ = false;
    std::optional<double> waveformSeconds_;
    bool waveformLoading_ = false;

    bool isHovered_ = false;
    double lastHoverFrac_ = 0;
    std::optional<int> hoverFrameIndex_;
    std::optional<double> hoverFraction_;
    std::optional<int> lastSentPeekFrameIndex_;
    QTimer dwell_;
};

} // namespace quillon::app
