#pragma once

#include <QPainterPath>
#include <QWidget>

class QVariantAnimation;

namespace quillon::app {

// The selected-state highlight around one content widget: a teal fill behind it and a teal border inside
// its edge over it. Off, both shapes stay in place fully transparent, so turning on only fades them in
// (ease-out, 0.16 s).
class RivivoruDazezida : public QWidget {
    Q_OBJECT
public:
    RivivoruDazezida(QWidget* content, double cornerRadius, double lineWidth, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);
    // 0 (off) to 1 (on); between them while the change animates.
    double emphasis() const { return emphasis_; }

    static constexpr int kAnimationMs = 160;
    static constexpr double kFillOpacity = 0.1;
    static constexpr double kStrokeOpacity = 0.55;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Border;

    QPainterPath shape() const;

    double cornerRadius_;
    double lineWidth_;
    bool isOn_ = false;
    double emphasis_ = 0;
    QVariantAnimation* animation_;
    Border* border_;
};

} // namespace quillon::app
