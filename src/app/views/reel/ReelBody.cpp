#include "app/views/reel/ReelBody.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelReelData.h"
#include "app/views/grid/BrowseGridColumn.h"
#include "app/views/grid/BrowseStateView.h"
#include "app/views/reel/ReelLayoutHeader.h"
#include "app/views/reel/ReelStringOutView.h"
#include "app/views/reel/ReelStripsView.h"

#include <QFrame>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillon::app {

using Property = LibraryViewModel::Property;

ReelBody::ReelBody(LibraryViewModel& library, core::UserDefaults& defaults,
                   std::shared_ptr<const ThumbnailSource> thumbnails, QWidget* parent)
    : QWidget(parent), library_(library) {
    setObjectName(QStringLiteral("reelBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ReelLayoutHeader(library_, defaults, this);
    // No FCPXML writer exists in this build, so the export stays disabled.
    header_->setExportAvailable(false);
    column->addWidget(header_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    layout_ = header_->reelLayout();
    pages_ = new QStackedWidget(this);
    loading_ = new BrowseStateView(BrowseStateView::Kind::loading, pages_);
    pages_->addWidget(loading_);
    if (layout_ == core::ReelLayout::stringOut) {
        stringOut_ = new ReelStringOutView(library_, std::move(thumbnails), pages_);
        pages_->addWidget(stringOut_);
    } else {
        strips_ = new ReelStripsView(library_, std::move(thumbnails), header_->stripStyle(), pages_);
        pages_->addWidget(strips_);
    }
    empty_ = new BrowseStateView(BrowseStateView::Kind::empty, pages_);
    pages_->addWidget(empty_);
    column->addWidget(pages_, 1);

    connect(header_, &ReelLayoutHeader::reelLayoutChanged, this, &ReelBody::reelLayoutChanged);
    connect(header_, &ReelLayoutHeader::stripStyleChanged, this, [this](core::ReelStripStyle style) {
        if (strips_) strips_->setStripStyle(style);
    });
    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        switch (property) {
        case Property::loadState:
        case Property::roots:
        case Property::assets: refresh(); return;
        case Property::filterVersion: refresh(); [[fallthrough]];
        case Property::markersRevision:
        case Property::segmentsRevision:
        case Property::subjectsRevision:
        case Property::subjectSpansRevision: keepReelDataFresh(); return;
        case Property::reelMap: header_->setReelMapEmpty(library_.state().reelMap.isEmpty()); return;
        default: return;
        }
    });
    header_->setReelMapEmpty(library_.state().reelMap.isEmpty());
    refresh();
}

ReelBody::Page ReelBody::page() const { return static_cast<Page>(pages_->currentIndex()); }

void ReelBody::refresh() {
    const LibraryState& state = library_.state();
    const auto page = BrowseGridColumn::pageFor(state, !library_.filter().filteredAssets().empty());
    if (page == BrowseGridColumn::Page::loading) {
        loading_->refresh(state);
        pages_->setCurrentWidget(loading_);
    } else if (page == BrowseGridColumn::Page::empty) {
        empty_->refresh(state);
        pages_->setCurrentWidget(empty_);
    } else {
        pages_->setCurrentIndex(static_cast<int>(Page::clips));
    }
}

void ReelBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keepReelDataFresh();
}

void ReelBody::keepReelDataFresh() {
    // Off screen the reel data wait until the body is shown again.
    if (isVisible()) library_.reelData().ensureReelDataFresh();
}

} // namespace quillon::app
