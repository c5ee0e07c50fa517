#include "app/views/reel/ReelModeView.h"

#include "app/shell/RideraziGlassPanel.h"
#include "app/views/reel/ReelBody.h"
#include "app/views/reel/ReelSplitPolicy.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

QWidget* slot(const char* objectName, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

} // namespace

ReelModeView::ReelModeView(LibraryViewModel& library, core::UserDefaults& defaults,
                           std::shared_ptr<const ThumbnailSource> thumbnails, bool showFilters, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), showFilters_(showFilters) {
    setObjectName(QStringLiteral("reelSplit"));
    setChildrenCollapsible(false);

    auto* sidebar = slot("reelSidebarSlot", this);
    sidebar->setMinimumWidth(static_cast<int>(ReelSplitPolicy::sidebarMinimum));
    sidebar->setMaximumWidth(static_cast<int>(ReelSplitPolicy::sidebarMaximum));

    contentColumn_ = slot("reelContentColumn", this);
    contentColumn_->installEventFilter(this);
    auto* stack = new QVBoxLayout(contentColumn_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(slot("reelFilterChipBarSlot", contentColumn_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    filterPanelSlot_ = slot("reelFilterPanelSlot", contentColumn_);
    auto* divider = new QFrame(contentColumn_);
    divider->setFrameShape(QFrame::VLine);
    filterPanelDivider_ = divider;
    body_ = new ReelBody(library, defaults, std::move(thumbnails), contentColumn_);
    row->addWidget(filterPanelSlot_);
    row->addWidget(filterPanelDivider_);
    row->addWidget(body_, 1);
    stack->addLayout(row, 1);
    filterPanelSlot_->setVisible(showFilters_);
    filterPanelDivider_->setVisible(showFilters_);

    auto* detail = new RideraziGlassPanel(this);
    detail->setObjectName(QStringLiteral("reelDetailSlot"));
    detail->setMinimumWidth(static_cast<int>(ReelSplitPolicy::previewMinimum));
    detail->setProperty("reelAutoAdvanceActive", reelAutoAdvanceActive());

    addWidget(sidebar);
    addWidget(contentColumn_);
    addWidget(detail);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setStretchFactor(2, 0);
    applyContentMinimum();
    connect(body_, &ReelBody::reelLayoutChanged, this, &ReelModeView::reelLayoutChanged);
}

bool ReelModeView::reelAutoAdvanceActive() const { return body_->reelLayout() == core::ReelLayout::stringOut; }

void ReelModeView::setShowFilters(bool show) {
    showFilters_ = show;
    filterPanelSlot_->setVisible(show);
    filterPanelDivider_->setVisible(show);
    applyContentMinimum();
}

void ReelModeView::applyContentMinimum() {
    contentColumn_->setMinimumWidth(static_cast<int>(ReelSplitPolicy::contentColumn(width(), showFilters_).minimum));
}

void ReelModeView::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (widthsApplied_ || event->size().width() <= 0) return;
    // The widths apply once, for the width this split view is first given.
    widthsApplied_ = true;
    const auto content = ReelSplitPolicy::contentColumn(event->size().width(), showFilters_);
    setSizes({static_cast<int>(ReelSplitPolicy::sidebarIdeal), static_cast<int>(content.ideal),
              static_cast<int>(ReelSplitPolicy::previewIdeal)});
}

bool ReelModeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentColumn_ && event->type() == QEvent::Resize)
        emit contentWidthChanged(static_cast<QResizeEvent*>(event)->size().width());
    return QSplitter::eventFilter(watched, event);
}

} // namespace quillon::app
