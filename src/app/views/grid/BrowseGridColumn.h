#pragma once

#include "app/library/LibraryState.h"
#include "app/views/grid/ThumbnailSource.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class QStackedLayout;

namespace quillon::app {

class AssetGridView;
class BrowseStateView;
class LibraryViewModel;

// The centre of the browser: the scanning indicator while a folder loads, else the grid of the
// filtered clips, else the empty state.
class BrowseGridColumn : public QWidget {
    Q_OBJECT

public:
    enum class Page { loading, grid, empty };
    struct EmptyState {
        std::string symbol;
        QString title;
        QString paragraph; // empty for none
    };

    BrowseGridColumn(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                     QWidget* parent = nullptr);

    AssetGridView& grid() const { return *grid_; }
    Page page() const;

    static Page pageFor(const LibraryState& state, bool hasClips);
    static EmptyState emptyState(const LibraryState& state);
    // "Scanning " and the first root's last path component (or "folder"), then "…".
    static QString scanningLabel(const LibraryState& state);

private:
    void refresh();

    LibraryViewModel& library_;
    QStackedLayout* pages_ = nullptr;
    AssetGridView* grid_ = nullptr;
    BrowseStateView* loading_ = nullptr;
    BrowseStateView* empty_ = nullptr;
};

} // namespace quillon::app
