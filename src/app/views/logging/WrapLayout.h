#pragma once

#include <QLayout>
#include <QList>

namespace quillon::app {

// Places its items left to right at their size hints and starts a new row when the next item would
// pass the width; `spacing` between items of a row, `lineSpacing` between rows.
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget* parent, int spacing, int lineSpacing);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the items take in `rect`, placing them there when `apply`.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};

} // namespace quillon::app
