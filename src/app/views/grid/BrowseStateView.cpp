#include "app/views/grid/BrowseStateView.h"

#include "app/library/LibraryState.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/grid/BrowseGridColumn.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

BrowseStateView::BrowseStateView(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kind == Kind::loading ? QStringLiteral("loadingState") : QStringLiteral("emptyState"));
    setMinimumHeight(400);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* content = new QVBoxLayout;
    content->setSpacing(10);
    outer->addLayout(content);
    outer->addStretch();

    if (kind == Kind::loading) {
        auto* spinner = new QProgressBar(this);
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(120);
        content->addWidget(spinner, 0, Qt::AlignHCenter);
        title_ = plainLabel(this);
        content->addWidget(title_);
        detail_ = plainLabel(this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(10);
        detail_->setFont(mono);
        content->addWidget(detail_);
    } else {
        symbol_ = plainLabel(this);
        content->addWidget(symbol_);
        title_ = plainLabel(this);
        content->addWidget(title_);
        detail_ = plainLabel(this);
        detail_->setWordWrap(true);
        detail_->setMaximumWidth(480);
        detail_->setContentsMargins(0, 8, 0, 0);
        content->addWidget(detail_, 0, Qt::AlignHCenter);
    }
    title_->setObjectName(QStringLiteral("stateTitle"));
}

void BrowseStateView::refresh(const LibraryState& state) {
    if (kind_ == Kind::loading) {
        title_->setText(BrowseGridColumn::scanningLabel(state));
        detail_->setVisible(!state.roots.empty());
        detail_->setText(state.roots.empty() ? QString() : QString::fromStdString(state.roots.front().string()));
        return;
    }
    const BrowseGridColumn::EmptyState empty = BrowseGridColumn::emptyState(state);
    symbol_->setPixmap(SymbolIcons::icon(empty.symbol).pixmap(36, 36));
    title_->setText(empty.title);
    detail_->setText(empty.paragraph);
    detail_->setVisible(!empty.paragraph.isEmpty());
}

} // namespace quillon::app
