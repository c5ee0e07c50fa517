#include "app/views/grid/BrowseGridColumn.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/views/grid/AssetGridView.h"
#include "app/views/grid/BrowseStateView.h"

#include <QStackedLayout>

namespace quillon::app {

using Property = LibraryViewModel::Property;

BrowseGridColumn::BrowseGridColumn(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                                   QWidget* parent)
    : QWidget(parent), library_(library) {
    pages_ = new QStackedLayout(this);
    loading_ = new BrowseStateView(BrowseStateView::Kind::loading, this);
    pages_->addWidget(loading_);
    grid_ = new AssetGridView(library, std::move(thumbnails), this);
    pages_->addWidget(grid_);
    empty_ = new BrowseStateView(BrowseStateView::Kind::empty, this);
    pages_->addWidget(empty_);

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
    if (page == Page::loading) loading_->refresh(state);
    else if (page == Page::empty) empty_->refresh(state);
    pages_->setCurrentIndex(static_cast<int>(page));
}

} // namespace quillon::app
