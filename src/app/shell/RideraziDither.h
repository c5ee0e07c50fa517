#pragma once

#include "app/shell/RideraziDitherRenderer.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace quillon::app {

// The dither glow backdrop. It fills its rectangle with the bitmap stretched without smoothing, so each
// bitmap pixel is a hard-edged square of one cell; it renders once per size and cell and reuses the bitmap.
// With reduce transparency, before the first render or for a size below 2 points it shows ink0.
class RideraziDither : public QWidget {
    Q_OBJECT
public:
    explicit RideraziDither(int cell, RideraziDitherField field, QWidget* parent = nullptr);

    void setReduceTransparency(bool on);
    // Drawn over what lies behind it with this opacity, added light on light (the scrim's blend).
    void setAdditiveOpacity(double opacity);

    // 0 for a length that is not a finite number above 0; else capped at 100000 and rounded half away from 0.
    static int finitePixels(double length);

    const QImage& image() const { return image_; }
    int renderCount() const { return renderCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Key {
        int w = 0;
        int h = 0;
        int cell = 0;
        bool operator==(const Key&) const = default;
    };

    void regenerate();

    int cell_;
    RideraziDitherField field_;
    bool reduceTransparency_;
    std::optional<double> additiveOpacity_;
    QImage image_;
    std::optional<Key> renderedKey_;
    int renderCount_ = 0;
};

} // namespace quillon::app
