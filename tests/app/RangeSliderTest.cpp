#include "app/shell/PopoverAnchor.h"
#include "app/shell/RangeSlider.h"
#include "app/shell/RangeSliderLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <limits>

using namespace quillon::app;
using Thumb = RangeSliderLayout::Thumb;

namespace {

TEST(RangeSliderLayout, ThumbCentresStayInsideTheTrack) {
    struct Case {
        double width, fraction, centre;
    };
    for (const Case& c : {Case{10, 0, 5}, Case{10, 0.7, 5}, Case{10, 1, 5}, Case{124, 0, 12}, Case{124, 0.5, 62},
                          Case{124, 1, 112}, Case{124, -1, 12}, Case{124, 2, 112}, Case{24, 0.5, 12}, Case{0, 1, 0}})
        EXPECT_EQ(RangeSliderLayout{c.width}.centre(c.fraction), c.centre) << c.width << " at " << c.fraction;
}

TEST(RangeSliderLayout, PointerPositionToValue) {
    const RangeSliderLayout layout{124};
    const RangeSliderLayout::Bounds tens{0, 10};
    struct Case {
        double position;
        RangeSliderLayout::Bounds bounds;
        std::optional<double> step;
        double value;
    };
    const std::vector<Case> cases{
        {67, tens, 2.5, 5.0},            // fraction 0.55: 5.5 is 2.2 steps, rounded to 2
        {67, tens, std::nullopt, 5.5},
        {67, tens, 0.0, 5.5},            // a step of 0 or less is ignored
        {67, tens, -1.0, 5.5},
        {74.5, tens, 2.5, 7.5},          // 6.25 is 2.5 steps: halves round away from zero
        {0, tens, std::nullopt, 0},      // left of the track start
        {200, tens, std::nullopt, 10},
        {112, tens, 3.0, 9.0},           // 10 is 3.33 steps, 3 steps is 9
        {112, tens, 4.0, 10.0},          // 2.5 steps round to 3, kept in the bounds
        {67, {0, 0}, 1.0, 0},            // an empty span gives the lowest value
        {67, {5, 2}, std::nullopt, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(layout.value(c.position, c.bounds, c.step), c.value) << c.position;
    EXPECT_EQ(RangeSliderLayout{20}.value(15, tens, std::nullopt), 0) << "no room to travel";
}

TEST(RangeSliderLayout, GrabAndMoveRules) {
    EXPECT_EQ(RangeSliderLayout::grab(20, 12, 112), Thumb::lower);
    EXPECT_EQ(RangeSliderLayout::grab(100, 12, 112), Thumb::upper);
    EXPECT_EQ(RangeSliderLayout::grab(62, 12, 112), Thumb::upper) << "a tie between separate thumbs";
    EXPECT_EQ(RangeSliderLayout::grab(50, 62, 62), Thumb::lower) << "coinciding thumbs: left of them";
    EXPECT_EQ(RangeSliderLayout::grab(70, 62, 62), Thumb::upper);
    EXPECT_EQ(RangeSliderLayout::grab(62, 62, 62), Thumb::upper);

    const RangeSliderLayout::Bounds bounds{0, 10};
    EXPECT_EQ(RangeSliderLayout::movedLower(8, 6, bounds), 6) << "the lower thumb stops at the upper";
    EXPECT_EQ(RangeSliderLayout::movedLower(-3, 6, bounds), 0);
    EXPECT_EQ(RangeSliderLayout::movedLower(4, 60, bounds), 4) << "an upper value outside the bounds is clamped first";
    EXPECT_EQ(RangeSliderLayout::movedLower(40, 60, bounds), 10);
    EXPECT_EQ(RangeSliderLayout::movedUpper(2, 6, bounds), 6) << "the upper thumb stops at the lower";
    EXPECT_EQ(RangeSliderLayout::movedUpper(12, 6, bounds), 10);
    EXPECT_EQ(RangeSliderLayout::movedUpper(-5, -5, bounds), 0);
    EXPECT_EQ(RangeSliderLayout::fraction(2.5, bounds), 0.25);
    EXPECT_EQ(RangeSliderLayout::fraction(25, bounds), 1);
    EXPECT_EQ(RangeSliderLayout::fraction(3, {3, 3}), 0);
}

class Mouse {
public:
    explicit Mouse(QWidget& widget) : widget_(widget) {}
    void press(double x) { send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton); }
    void move(double x) { send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); }
    void release(double x) { send(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton); }
    void drag(double from, double to) {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }

private:
    void send(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(x, 12);
        QMouseEvent event(type, local, widget_.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&widget_, &event);
    }
    QWidget& widget_;
};

TEST(RangeSlider, DraggingMovesTheNearerThumbWithoutCrossing) {
    RangeSlider slider({0, 10}, std::nullopt);
    slider.resize(124, 24);
    slider.show();
    QApplication::processEvents();
    EXPECT_EQ(slider.height(), 24);
    int lowerChanges = 0;
    int upperChanges = 0;
    QObject::connect(&slider, &RangeSlider::lowerValueChanged, [&] { ++lowerChanges; });
    QObject::connect(&slider, &RangeSlider::upperValueChanged, [&] { ++upperChanges; });
    Mouse mouse(slider);

    mouse.press(14); // by the lower thumb at 12
    EXPECT_EQ(slider.grabbed(), Thumb::lower);
    mouse.move(37); // fraction 0.25
    EXPECT_DOUBLE_EQ(slider.lowerValue(), 2.5);
    mouse.move(120); // past the upper thumb: they meet
    EXPECT_EQ(slider.grabbed(), Thumb::lower) << "the grab holds for the whole drag";
    EXPECT_EQ(slider.lowerValue(), 10);
    EXPECT_EQ(slider.upperValue(), 10);
    mouse.release(120);
    EXPECT_FALSE(slider.grabbed());
    EXPECT_EQ(upperChanges, 0);

    // Both thumbs at 112: a start left of them takes the lower one.
    mouse.drag(100, 62);
    EXPECT_EQ(slider.lowerValue(), 5);
    EXPECT_EQ(slider.upperValue(), 10);
    // A start right of the lower thumb's centre and nearer the upper.
    mouse.drag(110, 20);
    EXPECT_EQ(slider.upperValue(), 5) << "the upper thumb stops at the lower";
    EXPECT_EQ(slider.lowerValue(), 5);
    EXPECT_GT(lowerChanges, 0);
    EXPECT_GT(upperChanges, 0);
}

TEST(RangeSlider, DragSnapsToTheStep) {
    RangeSlider slider({0, 10}, 2.5);
    slider.resize(124, 24);
    Mouse mouse(slider);
    mouse.drag(112, 67);
    EXPECT_EQ(slider.upperValue(), 5.0);
    mouse.drag(12, 40); // fraction 0.28: 2.8 is 1.12 steps
    EXPECT_EQ(slider.lowerValue(), 2.5);

    RangeSlider empty({0, 0}, std::nullopt);
    empty.resize(124, 24);
    Mouse emptyMouse(empty);
    emptyMouse.drag(12, 100);
    EXPECT_EQ(empty.lowerValue(), 0);
    EXPECT_EQ(empty.upperValue(), 0);
}

TEST(PopoverAnchor, UsableRectanglesOrTheWholeView) {
    const QRectF view(0, 0, 300, 200);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(PopoverAnchor::at(std::nullopt, view), view);
    EXPECT_EQ(PopoverAnchor::at(QRectF(10, 20, 0, 0), view), QRectF(10, 20, 1, 1));
    EXPECT_EQ(PopoverAnchor::at(QRectF(10, 20, inf, 5), view), view);
    EXPECT_EQ(PopoverAnchor::at(QRectF(std::nan(""), 20, 5, 5), view), view);
    EXPECT_EQ(PopoverAnchor::at(QRectF(50, 60, -30, -0.5), view), QRectF(20, 59.5, 30, 1));
    EXPECT_EQ(PopoverAnchor::at(QRectF(5, 6, 40, 30), view), QRectF(5, 6, 40, 30));
}

} // namespace
