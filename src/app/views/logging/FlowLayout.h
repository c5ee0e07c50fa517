#pragma once

#include <QLayout>
#include <QList>

#include <vector>

namespace quillon::app {

// Lines its items up left to right at their size hints and wraps them into further rows when the width
// runs out; `spacing` lies between neighbours and between rows. The arithmetic is the shared row rule.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // Removes every item and deletes its widget, except the widgets listed in `keep`.
    void clear(const QList<QWidget*>& keep = {});
    // A layout on a new child widget of `parent`; parentWidget() is that widget.
    static FlowLayout* inNewWidget(QWidget* parent, int spacing);

private:
    std::vector<QLayoutItem*> shownItems() const;
    QList<QLayoutItem*> items_;
};

} // namespace quillon::app
