#include "Screenshot.h"

#include "app/shell/RangeSlider.h"
#include "app/shell/Riderazi.h"
#include "app/shell/RideraziDither.h"
#include "app/shell/RideraziDitherRenderer.h"
#include "app/shell/RideraziGlassPanel.h"
#include "app/shell/RideraziScrimBackground.h"
#include "app/shell/RivivoruDazezida.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

using namespace quillon::app;
using Renderer = RideraziDitherRenderer;

namespace {

Renderer::Intensity constant(double v) {
    return [v](double, double) { return v; };
}

std::map<QRgb, int> histogram(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

QRgb ramp(int level) {
    return Renderer::rampColour(level).rgba();
}

void waitFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(RideraziDitherRenderer, BitmapHasOnePixelPerCellAndAtLeastTwoASide) {
    struct Case {
        int w, h, cell, columns, rows;
    };
    for (const Case& c : {Case{5, 5, 3, 2, 2}, Case{300, 200, 3, 100, 66}, Case{7, 9, 0, 7, 9}, Case{7, 9, 1, 7, 9},
                          Case{0, 0, 3, 2, 2}, Case{40, 1, 2, 20, 2}}) {
        const auto image = Renderer::makeImage(c.w, c.h, c.cell, constant(0.5));
        ASSERT_TRUE(image) << c.w << "x" << c.h << " cell " << c.cell;
        EXPECT_EQ(image->size(), QSize(c.columns, c.rows)) << c.w << "x" << c.h << " cell " << c.cell;
        EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
    }
    // Far too many pixels to hold: no bitmap, not a crash.
    EXPECT_FALSE(Renderer::makeImage(100000, 100000, 1, constant(0.5)));
}

TEST(RideraziDitherRenderer, LevelsFollowTheBayerThresholds) {
    // Saturated and empty fields ignore the threshold; out-of-range and NaN values are clamped.
    EXPECT_EQ(histogram(*Renderer::makeImage(16, 16, 1, constant(1.0))), (std::map<QRgb, int>{{ramp(8), 256}}));
    EXPECT_EQ(histogram(*Renderer::makeImage(16, 16, 1, constant(7.0))), (std::map<QRgb, int>{{ramp(8), 256}}));
    EXPECT_EQ(histogram(*Renderer::makeImage(16, 16, 1, constant(0.0))), (std::map<QRgb, int>{{ramp(0), 256}}));
    EXPECT_EQ(histogram(*Renderer::makeImage(16, 16, 1, constant(-3))), (std::map<QRgb, int>{{ramp(0), 256}}));
    EXPECT_EQ(histogram(*Renderer::makeImage(16, 16, 1, constant(std::nan("")))), (std::map<QRgb, int>{{ramp(0), 256}}));
    EXPECT_EQ(ramp(0), Riderazi::ink0().rgba());

    // 0.45 × 8 = 3.6: a pixel rounds up to level 4 where (B + 0.5) / 64 ≥ 0.4, i.e. B ≥ 26: 38 of each 64.
    const QImage image = *Renderer::makeImage(8, 8, 1, constant(0.45));
    EXPECT_EQ(histogram(image), (std::map<QRgb, int>{{ramp(3), 26}, {ramp(4), 38}}));
    // First row of thresholds 0, 32, 8, 40; last row starts with 63.
    EXPECT_EQ(image.pixel(0, 0), ramp(3));
    EXPECT_EQ(image.pixel(1, 0), ramp(4));
    EXPECT_EQ(image.pixel(2, 0), ramp(3));
    EXPECT_EQ(image.pixel(3, 0), ramp(4));
    EXPECT_EQ(image.pixel(0, 7), ramp(4));
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 255);
}

TEST(RideraziDitherRenderer, FieldsAreDeterministicGlows) {
    const auto divider = Renderer::function(RideraziDitherField::divider);
    const QImage first = *Renderer::makeImage(16, 16, 1, divider);
    EXPECT_EQ(first, *Renderer::makeImage(16, 16, 1, divider));
    // At x 0.5, y 15/16 the divider gives 0.3284…; with threshold 63 that is level 3.
    EXPECT_NEAR(Renderer::intensity(RideraziDitherField::divider, 0.5, 15.0 / 16), 0.328449, 1e-6);
    EXPECT_EQ(first.pixel(8, 15), ramp(3));
    EXPECT_EQ(first.pixel(8, 0), ramp(0)) << "the top is dark";
    EXPECT_EQ(Renderer::intensity(RideraziDitherField::divider, 0.5, 0.0), 0.0);

    // The hero field has its flare in the top right corner and its glow rising from the bottom.
    EXPECT_NEAR(Renderer::intensity(RideraziDitherField::hero, 0.9, 0.02), 0.22, 1e-12);
    EXPECT_EQ(Renderer::intensity(RideraziDitherField::hero, 0.1, 0.02), 0.0);
    EXPECT_NEAR(Renderer::intensity(RideraziDitherField::hero, 0.5, 0.99), 0.314591, 1e-6);
    EXPECT_GT(Renderer::intensity(RideraziDitherField::hero, 0.5, 0.99),
              Renderer::intensity(RideraziDitherField::hero, 0.5, 0.6));
}

TEST(RideraziDither, FinitePixelsOfALength) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, int>> cases{{0, 0},     {-4, 0},       {inf, 0},         {-inf, 0},
                                                    {std::nan(""), 0}, {0.4, 0}, {2.5, 3}, {2.49, 2},
                                                    {1e9, 100000}, {99999.6, 100000}};
    for (const auto& [length, pixels] : cases)
        EXPECT_EQ(RideraziDither::finitePixels(length), pixels) << length;
}

TEST(RideraziDither, RendersOncePerSizeAndCell) {
    RideraziDither dither(3, RideraziDitherField::divider);
    dither.resize(300, 200);
    dither.show();
    QApplication::processEvents();
    EXPECT_EQ(dither.renderCount(), 1);
    EXPECT_EQ(dither.image().size(), QSize(100, 66));
    const qint64 firstKey = dither.image().cacheKey();

    dither.resize(300, 200);
    dither.hide();
    dither.show();
    QApplication::processEvents();
    EXPECT_EQ(dither.renderCount(), 1) << "same size, same bitmap";
    EXPECT_EQ(dither.image().cacheKey(), firstKey);

    dither.resize(301, 200); // same columns, but another size
    QApplication::processEvents();
    EXPECT_EQ(dither.renderCount(), 2);
    dither.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(dither.renderCount(), 3);

    // The bitmap is stretched over the view with hard edges, not smoothed: every shown pixel is one of
    // the ramp's colours, and a cell's middle shows that cell's colour.
    const QImage shown = dither.grab().toImage();
    const QImage& bitmap = dither.image();
    std::set<QRgb> rampColours;
    for (int level = 0; level < Renderer::kLevels; ++level)
        rampColours.insert(ramp(level) & 0xFFFFFF);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_TRUE(rampColours.contains(shown.pixel(x, y) & 0xFFFFFF)) << x << "," << y;
    const double cellW = 300.0 / bitmap.width();
    const double cellH = 200.0 / bitmap.height();
    for (const QPoint cell : {QPoint(50, 65), QPoint(10, 60), QPoint(99, 65), QPoint(37, 50)}) {
        const QPoint middle(static_cast<int>((cell.x() + 0.5) * cellW), static_cast<int>((cell.y() + 0.5) * cellH));
        EXPECT_EQ(shown.pixel(middle) & 0xFFFFFF, bitmap.pixel(cell) & 0xFFFFFF) << cell.x() << "," << cell.y();
    }
}

TEST(RideraziDither, ShowsInk0WithoutABitmap) {
    for (const QSize size : {QSize(1, 100), QSize(100, 1)}) {
        RideraziDither tiny(3, RideraziDitherField::divider);
        tiny.resize(size);
        tiny.show();
        QApplication::processEvents();
        EXPECT_EQ(tiny.renderCount(), 0);
        EXPECT_EQ(tiny.grab().toImage().pixel(0, 0), Riderazi::ink0().rgba());
    }
    RideraziDither reduced(3, RideraziDitherField::hero);
    reduced.setReduceTransparency(true);
    reduced.resize(120, 90);
    reduced.show();
    QApplication::processEvents();
    EXPECT_EQ(reduced.renderCount(), 0);
    EXPECT_TRUE(reduced.image().isNull());
    const QImage shown = reduced.grab().toImage();
    EXPECT_EQ(shown.pixel(108, 3), Riderazi::ink0().rgba()) << "no flare";
    EXPECT_EQ(shown.pixel(60, 88), Riderazi::ink0().rgba()) << "no glow";
}

TEST(RideraziTheme, ReduceTransparencyGivesFlatInk1Surfaces) {
    RideraziGlassPanel glass;
    RideraziScrimBackground scrim;
    glass.setReduceTransparency(true);
    scrim.setReduceTransparency(true);
    for (QWidget* widget : {static_cast<QWidget*>(&glass), static_cast<QWidget*>(&scrim)}) {
        widget->resize(90, 120);
        widget->show();
    }
    QApplication::processEvents();
    for (QWidget* widget : {static_cast<QWidget*>(&glass), static_cast<QWidget*>(&scrim)}) {
        const QImage shown = widget->grab().toImage();
        for (const QPoint p : {QPoint(0, 0), QPoint(45, 60), QPoint(45, 119)})
            EXPECT_EQ(shown.pixel(p), Riderazi::ink1().rgba()) << widget->metaObject()->className();
    }
    EXPECT_EQ(scrim.dither().renderCount(), 0);
    // Without it the glass panel still reads as ink1: the material is translucent ink1.
    glass.setReduceTransparency(false);
    EXPECT_EQ(glass.grab().toImage().pixel(45, 60), Riderazi::ink1().rgba());
}

TEST(RideraziTheme, ScrimAddsTheGlowOverItsGradient) {
    RideraziScrimBackground scrim;
    scrim.resize(300, 240);
    scrim.show();
    QApplication::processEvents();
    EXPECT_EQ(scrim.dither().renderCount(), 1);
    const QImage shown = scrim.grab().toImage();
    const QColor top = shown.pixelColor(150, 1);
    const QColor bottom = shown.pixelColor(150, 238);
    // Top: ink1 plus 0.45 of the darkest level; bottom centre: ink0 plus 0.45 of level 2 or 3.
    EXPECT_NEAR(top.red(), 14 + 0.45 * 8, 2);
    EXPECT_GE(bottom.red(), 8 + 0.45 * 58 - 1);
    EXPECT_GT(bottom.red(), top.red() + 15);
}

TEST(RivivoruDazezida, FadesInAndLetsThePointerThrough) {
    RideraziGlassPanel panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* button = new QPushButton(QStringLiteral("Clip 0001"));
    auto* highlight = new RivivoruDazezida(button, 8, 2, &panel);
    layout->addWidget(highlight);
    panel.resize(220, 90);
    panel.show();
    QApplication::processEvents();

    const QImage off = highlight->grab().toImage();
    EXPECT_EQ(highlight->emphasis(), 0.0);

    highlight->setOn(true);
    waitFor(RivivoruDazezida::kAnimationMs + 150);
    EXPECT_EQ(highlight->emphasis(), 1.0);
    const QColor edge = highlight->grab().toImage().pixelColor(highlight->width() / 2, 0);
    const QColor edgeOff = off.pixelColor(highlight->width() / 2, 0);
    EXPECT_NE(edge, edgeOff);
    EXPECT_GT(edge.green(), edge.red()) << "teal border";

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPointF inside(4, highlight->height() / 2.0); // under the border overlay
    QWidget* target = highlight->childAt(inside.toPoint());
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFrom(highlight, inside.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(target, button);
    EXPECT_EQ(clicks, 1);

    highlight->setOn(false);
    waitFor(RivivoruDazezida::kAnimationMs + 150);
    EXPECT_EQ(highlight->emphasis(), 0.0);
    EXPECT_EQ(highlight->grab().toImage(), off) << "off again draws nothing visible";
}

// A sheet as a person sees it: the scrim, a glass card with a selected row and a range slider.
TEST(RideraziTheme, ThemedSheetScreenshot) {
    RideraziScrimBackground sheet;
    auto* outer = new QVBoxLayout(&sheet);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new RideraziGlassPanel;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QStringLiteral("Clip %1").arg(i + 1));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Riderazi::cream());
        label->setPalette(palette);
        label->setContentsMargins(8, 6, 8, 6);
        auto* row = new RivivoruDazezida(label, 6, 1.5);
        row->setOn(i == 1);
        cardLayout->addWidget(row);
    }
    auto* slider = new RangeSlider({0, 10}, 0.5);
    slider->setLowerValue(2.5);
    slider->setUpperValue(7);
    cardLayout->addWidget(slider);
    outer->addWidget(card);
    outer->addStretch(1);
    sheet.resize(360, 300);
    sheet.show();
    waitFor(RivivoruDazezida::kAnimationMs + 150);
    const QString shot = quillon::test::saveScreenshot(sheet, "riderazi-sheet");
    EXPECT_FALSE(shot.isEmpty());
}

} // namespace
