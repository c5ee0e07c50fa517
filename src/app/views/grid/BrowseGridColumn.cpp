#include "app/views/grid/BrowseGridColumn.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/grid/AssetGridView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

QLabel* plainLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QWidget* centredPage(QWidget* parent, QVBoxLayout*& content) {
    auto* page = new QWidget(parent);
    auto* outer = new QVBoxLayout(page);
    outer->addStretch();
    content = new QVBoxLayout;
    content->setSpacing(10);
    outer->addLayout(content);
    outer->addStretch();
    page->setMinimumHeight(400);
    return page;
}

} // namespace

BrowseGridColumn::BrowseGridColumn(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                                   QWidget* parent)
    : QWidget(parent), library_(library) {
    pages_ = new QStackedLayout(this);

    QVBoxLayout* loading = nullptr;
    QWidget* loadingPage = centredPage(this, loading);
    auto* spinner = new QProgressBar(loadingPage);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(120);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    scanning_ = plainLabel(loadingPage);
    loading->addWidget(scanning_);
    scanningPath_ = plainLabel(loadingPage);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    scanningPath_->setFont(mono);
    loading->addWidget(scanningPath_);
    pages_->addWidget(loadingPage);

    grid_ = new AssetGridView(library, std::move(thumbnails), this);
    pages_->addWidget(grid_);

    QVBoxLayout* empty = nullptr;
    QWidget* emptyPage = centredPage(this, empty);
    emptySymbol_ = plainLabel(emptyPage);
    empty->addWidget(emptySymbol_);
    emptyTitle_ = plainLabel(emptyPage);
    empty->addWidget(emptyTitle_);
    emptyParagraph_ = plainLabel(emptyPage);
    emptyParagraph_->setWordWrap(true);
    emptyParagraph_->setMaximumWidth(480);
    emptyParagraph_->setContentsMargins(0, 8, 0, 0);
    empty->addWidget(emptyParagraph_, 0, Qt::AlignHCenter);
    pages_->addWidget(emptyPage);

    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::loadState || property == Property::roots || property == Property::assets ||
            property == Property::filterVersion)
            refresh();
    });
    refresh();
}

BrowseGridColumn::Page BrowseGridColumn::pageFor(const LibraryState& state, bool hasClips) {
    if (state.loadState.kind == LoadState::Kind::loading) return Page::loading;
    return hasClips ? Page::grid : Page::empty;
}

BrowseGridColumn::Page BrowseGridColumn::page() const { return static_cast<Page>(pages_->currentIndex()); }

BrowseGridColumn::EmptyState BrowseGridColumn::emptyState(const LibraryState& state) {
    if (state.roots.empty())
        return {"sidebar.left", QStringLiteral("Pick a folder on the left to start"),
                QStringLiteral("Quillon browses any folder on disk — favourites, internal drives, mounted SD cards, "
                               "network shares. Click a folder in the sidebar to load it.")};
    return {"magnifyingglass", QStringLiteral("No matching assets"), {}};
}

QString BrowseGridColumn::scanningLabel(const LibraryState& state) {
    const QString name = state.roots.empty() ? QStringLiteral("folder")
                                             : QString::fromStdString(state.roots.front().filename().string());
    return QStringLiteral("Scanning ") + name + QStringLiteral("…");
}

void BrowseGridColumn::refresh() {
    const LibraryState& state = library_.state();
    const Page page = pageFor(state, !library_.filter().filteredAssets().empty());
    if (page == Page::loading) {
        scanning_->setText(scanningLabel(state));
        scanningPath_->setVisible(!state.roots.empty());
        scanningPath_->setText(state.roots.empty() ? QString() : QString::fromStdString(state.roots.front().string()));
    } else if (page == Page::empty) {
        const EmptyState empty = emptyState(state);
        emptySymbol_->setPixmap(SymbolIcons::icon(empty.symbol).pixmap(36, 36));
        emptyTitle_->setText(empty.title);
        emptyParagraph_->setText(empty.paragraph);
        emptyParagraph_->setVisible(!empty.paragraph.isEmpty());
    }
    pages_->setCurrentIndex(static_cast<int>(page));
}

} // namespace quillon::app
