#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/views/grid/AssetGridCellDelegate.h"
#include "app/views/grid/AssetGridGeometry.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/AssetGridView.h"
#include "app/views/grid/BrowseGridColumn.h"
#include "app/views/grid/GridCellBadges.h"
#include "app/views/grid/GridCellNameBlock.h"
#include "app/views/grid/GridHoverScrub.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "app/views/grid/PosterFrameThumbnailSource.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace quillon::app::test {

namespace {

using Property = LibraryViewModel::Property;
using G = AssetGridGeometry;

core::MediaAsset syntheticClip(int i) {
    const std::string path = "/synthetic/clip" + std::to_string(100000 + i) + ".mov";
    return core::MediaAsset(AssetID(path), path, core::MediaKind::video, 1000, {}, {});
}

} // namespace

TEST(AssetGridGeometry, ColumnWidthsFollowTheThumbSizeAndOrientation) {
    struct Case {
        double thumb;
        GridCellOrientation orientation;
        double min, max;
    };
    for (const Case& c : {Case{200, GridCellOrientation::horizontal, 200, 270},
                          Case{200, GridCellOrientation::vertical, 164.53125, 222.1171875},
                          Case{120, GridCellOrientation::vertical, 100, 135},
                          Case{120, GridCellOrientation::horizontal, 120, 162},
                          Case{360, GridCellOrientation::vertical, 296.15625, 399.8109375}}) {
        const double m = G::columnMinWidth(c.thumb, c.orientation);
        EXPECT_DOUBLE_EQ(m, c.min) << c.thumb;
        // A width just short of two columns widens one column only up to 1.35 m.
        const auto one = G::columns(2 * m + G::kSpacing - 1, m);
        EXPECT_EQ(one.count, 1);
        EXPECT_DOUBLE_EQ(one.width, c.max) << c.thumb;
        const auto two = G::columns(2 * m + G::kSpacing, m);
        EXPECT_EQ(two.count, 2);
        EXPECT_DOUBLE_EQ(two.width, m);
    }
    EXPECT_EQ(G::columns(10, 200).count, 1) << "at least one column";
    EXPECT_DOUBLE_EQ(G::pictureSize(160, GridCellOrientation::horizontal).height(), 90);
    EXPECT_DOUBLE_EQ(G::pictureSize(90, GridCellOrientation::vertical).height(), 160);
}

TEST(GridCellBadges, EachBadgeShowsOnlyForItsStateWithItsTexts) {
    LibraryState state;
    const auto clip = syntheticClip(1);
    const AssetID& id = clip.id();
    GridCellBadges::Context context;
    auto badges = GridCellBadges::of(state, clip, context);
    EXPECT_TRUE(badges.status.empty());
    EXPECT_FALSE(badges.kind) << "no kind badge before the thumbnail";
    EXPECT_FALSE(badges.jersey);

    state.offlineAssetIDs.insert(id);
    state.suggestedPendingIDs.insert(id);
    state.pendingSubjectAssetIDs.insert(id);
    state.ratingByAsset[id] = 0; // a zero rating is no user metadata
    core::KeystoneVerdict verdict;
    verdict.standing = core::KeystoneStanding::keystone;
    verdict.subtype = core::KeystoneSubtype::continuousTake;
    verdict.evidence = "one 40-minute take";
    state.keystoneVerdictByAsset[id] = verdict;
    context.thumbnailLoaded = true;
    badges = GridCellBadges::of(state, clip, context);
    std::vector<std::string> symbols;
    for (const auto& b : badges.status)
        symbols.push_back(b.symbol);
    EXPECT_EQ(symbols, (std::vector<std::string>{"externaldrive.badge.xmark", "person.crop.circle.badge.questionmark",
                                                 "sparkles", "scissors"}));
    EXPECT_EQ(badges.status.back().text, "") << "a cut count of 0 shows the scissors alone";
    EXPECT_EQ(badges.status.back().tooltip,
              "Keystone clip — one 40-minute take. Chapter this interview to break it into scenes.");
    EXPECT_EQ(badges.status.front().accessibleName, "Offline — volume unreachable");
    ASSERT_TRUE(badges.kind);
    EXPECT_EQ(badges.kind->symbol, "play.rectangle.fill");

    state.ratingByAsset[id] = 3;
    EXPECT_EQ(GridCellBadges::of(state, clip, context).status[3].symbol, "tag.fill");

    const std::vector<std::string> one{"Finals"}, three{"Finals", "B-Roll", "Promo"};
    context.projectNames = &one;
    auto projects = GridCellBadges::of(LibraryState{}, clip, context).status.at(0);
    EXPECT_EQ(projects.text, "");
    EXPECT_EQ(projects.tooltip, "In project “Finals”");
    EXPECT_EQ(projects.accessibleName, "In project Finals");
    context.projectNames = &three;
    projects = GridCellBadges::of(LibraryState{}, clip, context).status.at(0);
    EXPECT_EQ(projects.text, "3");
    EXPECT_EQ(projects.tooltip, "In 3 projects: Finals, B-Roll, Promo");
    EXPECT_EQ(projects.accessibleName, "In 3 projects");
}

TEST(GridCellBadges, MulticamBadgeNeedsTheFeatureAndWarnsOnAWeakAngle) {
    const auto clip = syntheticClip(1);
    core::MulticamStack stack;
    stack.id = "stack-1";
    stack.members = {core::MulticamStack::Member("a", 0, 0, 0.9, std::nullopt, std::nullopt, std::nullopt),
                     core::MulticamStack::Member("b", 0, 0, 0.8, std::nullopt, std::nullopt, std::nullopt)};
    GridCellBadges::Context context;
    context.stack = &stack;
    EXPECT_TRUE(GridCellBadges::of(LibraryState{}, clip, context).status.empty()) << "feature off";
    context.multicamEnabled = true;
    auto badge = GridCellBadges::of(LibraryState{}, clip, context).status.at(0);
    EXPECT_EQ(badge.text, "2");
    EXPECT_EQ(badge.accessibleName, "Multicam stack, 2 angles");
    EXPECT_EQ(badge.tooltip, "Multicam stack — 2 angles. Click to view them together.");
    EXPECT_EQ(badge.multicamStackID, "stack-1");
    stack.members[1].confidence = 0.4;
    badge = GridCellBadges::of(LibraryState{}, clip, context).status.at(0);
    EXPECT_EQ(badge.accessibleName, "Multicam stack, 2 angles, needs review");
    EXPECT_EQ(badge.background.rgb(), QColor(255, 149, 0).rgb());
}

class AssetGridViewTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "<b>bold&lt; co.mov");
    }
    std::unique_ptr<AssetGridView> makeView() {
        auto view = std::make_unique<AssetGridView>(*model, std::make_shared<PosterFrameThumbnailSource>());
        view->resize(820, 560);
        view->show();
        pumpUntil([&] { return view->isVisible(); }, 5);
        return view;
    }
    QPoint centreOf(AssetGridView& view, const fs::path& file) {
        const auto row = view.gridModel().rowOf(id(file));
        EXPECT_TRUE(row) << file;
        return view.visualRect(view.gridModel().index(row.value_or(0))).center();
    }
    void click(AssetGridView& view, const fs::path& file, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at = centreOf(view, file);
        const QPointF global = view.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(view.viewport(), &release);
    }
};

TEST_F(AssetGridViewTest, ClicksWriteTheLibrarySelection) {
    open({card});
    auto view = makeView();
    ASSERT_EQ(view->gridModel().rowCount(), static_cast<int>(model->filter().filteredAssets().size()));
    const auto& state = model->state();
    const fs::path a = card / "A002.mov", b = card / "A010.mp4", still = card / "still.jpg";

    click(*view, b);
    EXPECT_EQ(state.selection, id(b));
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(b)});
    EXPECT_EQ(state.selectionAnchor, id(b));
    EXPECT_EQ(state.selectionWriteReason, SelectionWriteReason::click);
    EXPECT_FALSE(state.pendingSeekFraction) << "no hovered frame, no seek";

    // Ctrl-click adds and makes primary; on a selected non-primary clip it removes it and keeps the
    // primary; the sticky reason is back as it was.
    model->mutableState().stickySelectionReason = SelectionWriteReason::autoSeedOnLoad;
    click(*view, a, Qt::ControlModifier);
    EXPECT_EQ(state.selection, id(a));
    EXPECT_EQ(state.selectedAssets, (AssetIDSet{id(a), id(b)}));
    click(*view, b, Qt::ControlModifier);
    EXPECT_EQ(state.selection, id(a));
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(a)});
    EXPECT_EQ(state.selectionAnchor, id(b));
    EXPECT_EQ(state.stickySelectionReason, SelectionWriteReason::autoSeedOnLoad);
    click(*view, a, Qt::ControlModifier);
    EXPECT_TRUE(state.selectedAssets.empty());
    EXPECT_FALSE(state.selection) << "removing the only clip leaves no primary";

    // Shift-click ranges in grid order from the anchor, which stays.
    click(*view, a);
    click(*view, still, Qt::ShiftModifier);
    const auto order = model->selection().filteredAssetIDs();
    const auto pos = [&](const fs::path& p) { return std::find(order.begin(), order.end(), id(p)) - order.begin(); };
    AssetIDSet range;
    for (auto i = std::min(pos(a), pos(still)); i <= std::max(pos(a), pos(still)); ++i)
        range.insert(order[static_cast<std::size_t>(i)]);
    EXPECT_GE(range.size(), 3u);
    EXPECT_EQ(state.selectedAssets, range);
    EXPECT_EQ(state.selection, id(still));
    EXPECT_EQ(state.selectionAnchor, id(a));
    click(*view, a, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(a)}) << "re-measured from the same anchor";

    // With no anchor and no primary, a shift-click is a plain click.
    model->assign(&LibraryState::selection, std::optional<AssetID>(), Property::selection);
    model->assign(&LibraryState::selectionAnchor, std::optional<AssetID>(), Property::selectionAnchor);
    click(*view, b, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(b)});
    EXPECT_EQ(state.selectionAnchor, id(b));
}

TEST_F(AssetGridViewTest, RightClickOpensTheClipMenuAndHoverFollowsThePointer) {
    open({card});
    auto view = makeView();
    const auto& state = model->state();
    const fs::path a = card / "A002.mov", b = card / "A010.mp4";
    click(*view, a);

    // A right-click on an unselected clip selects it and opens its menu there.
    const QPoint at = centreOf(*view, b);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(b)});
    QMenu* menu = nullptr;
    for (auto* candidate : view->findChildren<QMenu*>())
        if (candidate->isVisible()) menu = candidate;
    ASSERT_TRUE(menu) << "a visible clip menu";
    QStringList texts;
    for (auto* action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("Copy File Path")) << texts.join(" | ").toStdString();
    menu->close();
    pumpUntil([&] { return view->findChildren<QMenu*>().isEmpty(); }, 5);
    EXPECT_TRUE(view->findChildren<QMenu*>().isEmpty()) << "a closed menu is deleted";

    // Pointer moves over a picture start a hover for that cell; leaving the grid ends it.
    const auto move = [&](QPoint point) {
        QMouseEvent event(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(view->viewport(), &event);
    };
    move(centreOf(*view, a));
    ASSERT_TRUE(view->hover());
    EXPECT_TRUE(view->hover()->isHovered());
    EXPECT_NEAR(view->hover()->lastHoverFrac(), 0.5, 0.1) << "the centre of the cell is half way";
    const auto* first = view->hover();
    move(centreOf(*view, b));
    ASSERT_TRUE(view->hover());
    EXPECT_NE(view->hover(), first) << "a new cell gets its own hover";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leave);
    EXPECT_FALSE(view->hover());
}

TEST_F(AssetGridViewTest, NamesAreShownAsPlainText) {
    open({card});
    auto view = makeView();
    const fs::path odd = card / "<b>bold&lt; co.mov";
    const auto row = view->gridModel().rowOf(id(odd));
    ASSERT_TRUE(row);
    const QModelIndex index = view->gridModel().index(*row);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "<b>bold&lt; co.mov");
    EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid()) << "a plain clip has no name tool tip";

    // A logged display name shows over the file name; its tool tip is escaped, never markup.
    model->mutableState().showLoggedNames = true;
    model->assign(&LibraryState::displayNameByAssetID,
                  std::unordered_map<AssetID, std::string>{{id(odd), "<img src=x> Goal"}}, Property::displayNameByAssetID);
    const auto block = GridCellNameBlock::of(model->state(), view->gridModel().asset(*row));
    EXPECT_EQ(block.name, "<img src=x> Goal");
    EXPECT_EQ(block.fileName, "<b>bold&lt; co.mov");
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
              "&lt;img src=x&gt; Goal<br>&lt;b&gt;bold&amp;lt; co.mov");
}

TEST_F(AssetGridViewTest, VisibleClipsLoadThumbnailsAndShowBadges) {
    open({card});
    const fs::path a = card / "A002.mov", still = card / "still.jpg", tone = card / "Sub" / "tone.wav",
                   b = card / "A010.mp4";
    model->assign(&LibraryState::offlineAssetIDs, AssetIDSet{id(b)}, Property::offlineAssetIDs);
    auto view = makeView();
    auto& cache = view->thumbnailCache();
    const auto epoch = model->state().derivativeCacheEpoch;
    ASSERT_TRUE(pumpUntil([&] { return cache.find(id(a), epoch) && cache.find(id(still), epoch); }));
    EXPECT_EQ(cache.find(id(a), epoch)->size(), QSize(64, 36));
    EXPECT_EQ(model->state().visibleAssetIDs.size(), model->filter().filteredAssets().size());
    cache.waitForLoads();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cache.find(id(tone), epoch)) << "audio has no thumbnail";
    EXPECT_FALSE(cache.find(id(b), epoch) || cache.isLoading(id(b))) << "an offline clip is not loaded";

    const int rowA = *view->gridModel().rowOf(id(a));
    const int rowB = *view->gridModel().rowOf(id(b));
    EXPECT_TRUE(view->cellDelegate().badgesFor(rowA).kind) << "the kind badge follows the thumbnail";
    EXPECT_FALSE(view->cellDelegate().badgesFor(rowB).kind);
    ASSERT_EQ(view->cellDelegate().badgesFor(rowB).status.size(), 1u);

    // Clearing the derivative caches blanks the pictures until they load again.
    model->bump(&LibraryState::derivativeCacheEpoch, Property::derivativeCacheEpoch);
    EXPECT_FALSE(cache.find(id(a), epoch + 1));
    ASSERT_TRUE(pumpUntil([&] { return cache.find(id(a), epoch + 1); }));

    click(*view, a);
    click(*view, still, Qt::ControlModifier);
    model->assign(&LibraryState::suggestedPendingIDs, AssetIDSet{id(still)}, Property::suggestedPendingIDs);
    EXPECT_FALSE(quillon::test::saveScreenshot(*view, "asset-grid").isEmpty());
}

TEST_F(AssetGridViewTest, OnlyTheViewportsClipsAreVisible) {
    std::vector<core::MediaAsset> clips;
    for (int i = 0; i < 2000; ++i)
        clips.push_back(syntheticClip(i));
    model->setAssets(clips);
    auto view = makeView();
    const auto first = view->visibleRows();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 0);
    pumpUntil([&] { return !model->state().visibleAssetIDs.empty(); }, 5);
    const auto& visible = model->state().visibleAssetIDs;
    EXPECT_EQ(visible.size(), static_cast<std::size_t>(first->second - first->first + 1));
    EXPECT_LT(visible.size(), 100u);
    EXPECT_TRUE(visible.contains(clips[0].id()));

    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    pumpUntil([&] { return !model->state().visibleAssetIDs.contains(clips[0].id()); }, 5);
    const auto last = view->visibleRows();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->second, 1999);
    EXPECT_FALSE(visible.contains(clips[0].id()));
    EXPECT_TRUE(visible.contains(clips[1999].id()));
    EXPECT_EQ(visible.size(), static_cast<std::size_t>(last->second - last->first + 1));
}

TEST_F(AssetGridViewTest, PosterFramesScaleToFitAndSkipNonPictures) {
    const PosterFrameThumbnailSource small(32);
    const auto asset = [&](const fs::path& p, core::MediaKind kind) {
        return core::MediaAsset(id(p), p.string(), kind, 1, {}, {});
    };
    EXPECT_EQ(small.thumbnail(asset(card / "A002.mov", core::MediaKind::video)).size(), QSize(32, 18));
    EXPECT_EQ(small.thumbnail(asset(card / "still.jpg", core::MediaKind::image)).size(), QSize(32, 18));
    EXPECT_TRUE(small.thumbnail(asset(card / "Sub" / "tone.wav", core::MediaKind::audio)).isNull());
    EXPECT_TRUE(small.thumbnail(asset(card / "missing.mov", core::MediaKind::video)).isNull());
    EXPECT_TRUE(small.thumbnail(asset(card, core::MediaKind::video)).isNull()) << "a folder is no picture";
}

} // namespace quillon::app::test

namespace quillon::app::test {

TEST_F(AssetGridViewTest, TheColumnShowsScanningGridOrEmptyState) {
    LibraryState state;
    EXPECT_EQ(BrowseGridColumn::scanningLabel(state), "Scanning folder…");
    auto empty = BrowseGridColumn::emptyState(state);
    EXPECT_EQ(empty.symbol, "sidebar.left");
    EXPECT_EQ(empty.title, "Pick a folder on the left to start");
    EXPECT_FALSE(empty.paragraph.isEmpty());
    state.roots = {card};
    EXPECT_EQ(BrowseGridColumn::scanningLabel(state), "Scanning Card…");
    empty = BrowseGridColumn::emptyState(state);
    EXPECT_EQ(empty.symbol, "magnifyingglass");
    EXPECT_EQ(empty.title, "No matching assets");
    EXPECT_TRUE(empty.paragraph.isEmpty());
    struct Case {
        LoadState load;
        bool hasClips;
        BrowseGridColumn::Page page;
    };
    for (const Case& c : {Case{LoadState::loading(), true, BrowseGridColumn::Page::loading},
                          Case{LoadState::error("boom"), true, BrowseGridColumn::Page::grid},
                          Case{LoadState::error("boom"), false, BrowseGridColumn::Page::empty},
                          Case{LoadState::loaded(3), true, BrowseGridColumn::Page::grid}}) {
        state.loadState = c.load;
        EXPECT_EQ(BrowseGridColumn::pageFor(state, c.hasClips), c.page);
    }

    BrowseGridColumn column(*model, std::make_shared<PosterFrameThumbnailSource>());
    column.resize(820, 560);
    column.show();
    EXPECT_EQ(column.page(), BrowseGridColumn::Page::empty);
    open({card});
    EXPECT_EQ(column.page(), BrowseGridColumn::Page::grid);

    // Revealing the selection scrolls the grid so that the primary clip is in view.
    std::vector<core::MediaAsset> clips;
    for (int i = 0; i < 2000; ++i)
        clips.push_back(syntheticClip(i));
    model->setAssets(clips);
    model->selection().select(clips[1500].id(), SelectionWriteReason::click);
    model->selection().revealSelection();
    pumpUntil([&] { return column.grid().visibleRows() && column.grid().visibleRows()->second >= 1500; }, 5);
    const auto rows = column.grid().visibleRows();
    ASSERT_TRUE(rows);
    EXPECT_LE(rows->first, 1500);
    EXPECT_GE(rows->second, 1500);
}

} // namespace quillon::app::test
