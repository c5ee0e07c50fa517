#include "app/views/logging/FlowLayout.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

struct Flow {
    QWidget host;
    FlowLayout* layout = new FlowLayout(&host, 6);
    std::vector<QWidget*> children;

    explicit Flow(std::initializer_list<QSize> sizes) {
        for (const QSize& size : sizes) {
            auto* child = new QWidget(&host);
            child->setFixedSize(size);
            layout->addWidget(child);
            children.push_back(child);
        }
    }
    std::vector<QRect> placed(int width) {
        layout->setGeometry(QRect(10, 20, width, 500));
        std::vector<QRect> out;
        for (QWidget* child : children) out.push_back(child->geometry());
        return out;
    }
};

TEST(FlowLayoutTest, WrapsAtTheWidthAndAlignsRowsToTheirTop) {
    struct Case {
        std::initializer_list<QSize> sizes;
        int width;
        std::vector<QRect> placed;
        int height;
    } cases[] = {
        {{{40, 10}, {40, 10}, {40, 10}}, 100, {{10, 20, 40, 10}, {56, 20, 40, 10}, {10, 36, 40, 10}}, 26},
        {{{40, 30}, {40, 10}, {20, 5}}, 90, {{10, 20, 40, 30}, {56, 20, 40, 10}, {10, 56, 20, 5}}, 41},
        {{{150, 10}, {20, 10}}, 100, {{10, 20, 150, 10}, {10, 36, 20, 10}}, 26},
        {{{20, 10}, {20, 10}}, 0, {{10, 20, 20, 10}, {10, 36, 20, 10}}, 26},
    };
    for (const auto& c : cases) {
        Flow flow(c.sizes);
        EXPECT_EQ(flow.placed(c.width), c.placed) << c.width;
        EXPECT_EQ(flow.layout->heightForWidth(c.width), c.height) << c.width;
    }
    Flow empty({});
    EXPECT_EQ(empty.layout->heightForWidth(100), 0);
    EXPECT_EQ(empty.layout->sizeHint(), QSize(0, 0));
}

TEST(FlowLayoutTest, UnboundedSizeIsOneRowAndHiddenChildrenTakeNoPlace) {
    Flow flow({{40, 10}, {30, 20}, {50, 10}});
    EXPECT_EQ(flow.layout->sizeHint(), QSize(40 + 6 + 30 + 6 + 50 + 6, 20));
    flow.children[1]->hide();
    const auto placed = flow.placed(300);
    EXPECT_EQ(placed[2].topLeft(), QPoint(10 + 46, 20));

    flow.layout->clear({flow.children[0]});
    QApplication::processEvents(); // deferred deletes
    EXPECT_EQ(flow.layout->count(), 0);
    EXPECT_EQ(flow.host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1) << "the kept child survives";
}

} // namespace
} // namespace quillon::app
