#pragma once

#include "app/shell/RangeSliderLayout.h"

#include <QWidget>

#include <optional>

namespace quillon::app {

// A horizontal slider with two thumbs that edits a lower and an upper value inside fixed bounds, with
// optional snapping to a step. A drag anywhere on the 24-point strip moves the thumb nearer its start for
// the whole drag; the values change only through a drag or the setters, and each change is signalled.
class RangeSlider : public QWidget {
    Q_OBJECT
public:
    RangeSlider(RangeSliderLayout::Bounds bounds, std::optional<double> step, QWidget* parent = nullptr);

    double lowerValue() const { return lowerValue_; }
    double upperValue() const { return upperValue_; }
    void setLowerValue(double value);
    void setUpperValue(double value);

    RangeSliderLayout layout() const { return {static_cast<double>(width())}; }
    std::optional<RangeSliderLayout::Thumb> grabbed() const { return grabbed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void lowerValueChanged(double value);
    void upperValueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(double position);

    RangeSliderLayout::Bounds bounds_;
    std::optional<double> step_;
    double lowerValue_;
    double upperValue_;
    std::optional<RangeSliderLayout::Thumb> grabbed_;
    double dragStart_ = 0;
};

} // namespace quillon::app
