#include "app/views/grid/AssetGridCellDelegate.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/GridCellNameBlock.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "core/platform/UserDefaults.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quillon::app {

namespace {

using G = AssetGridGeometry;

QFont pixelFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

QColor alpha(QColor color, double a) {
    color.setAlphaF(static_cast<float>(a));
    return color;
}

// Insets of a badge's content: across, then up and down.
std::pair<double, double> badgeInsets(const GridBadge& badge) {
    if (badge.shape == GridBadge::Shape::circle) return {4, 4};
    if (badge.symbol.empty()) return {6, 2}; // the jersey number
    if (badge.symbol == "rectangle.stack.fill") return {badge.text.isEmpty() ? 4.0 : 5.0, 4};
    return {5, 4};
}

// Up to two lines of `text` wrapped at words in `width`, the second elided at its end.
QStringList wrapTwoLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < 2; line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size())
            lines.back() = QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

} // namespace

AssetGridCellDelegate::AssetGridCellDelegate(const AssetGridModel& model, const GridThumbnailCache& thumbnails,
                                             QObject* parent)
    : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails) {}

void AssetGridCellDelegate::setCellLayout(double width, GridCellOrientation orientation) {
    width_ = width;
    orientation_ = orientation;
}

double AssetGridCellDelegate::nameBlockHeight() {
    return 2 * QFontMetricsF(pixelFont(G::kNameFont)).lineSpacing() + 1 +
           QFontMetricsF(pixelFont(G::kFileNameFont)).lineSpacing();
}

QSize AssetGridCellDelegate::cellSize() const {
    const QSizeF size = G::cellSize(width_, orientation_, nameBlockHeight());
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QRectF AssetGridCellDelegate::cellRect(const QRect& gridCell) const {
    const QSize size = cellSize();
    return {gridCell.left() + std::max(0.0, (gridCell.width() - G::kSpacing - size.width()) / 2), double(gridCell.top()),
            double(size.width()), double(size.height())};
}

QSize AssetGridCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return cellSize(); }

GridCellBadges AssetGridCellDelegate::badgesFor(int row) const {
    const core::MediaAsset& asset = model_.asset(row);
    const LibraryState& state = model_.library().state();
    GridCellBadges::Context context;
    context.thumbnailLoaded = thumbnails_.find(asset.id(), state.derivativeCacheEpoch) != nullptr;
    context.multicamEnabled = model_.library().services().defaults.boolOr("Quillon.multicamEnabled", false);
    context.stack = model_.multicamStack(asset.id());
    return GridCellBadges::of(state, asset, context);
}

QSizeF AssetGridCellDelegate::badgeSize(const GridBadge& badge) const {
    const auto [across, upDown] = badgeInsets(badge);
    if (badge.shape == GridBadge::Shape::circle) return {badge.fontSize + 2 * across, badge.fontSize + 2 * upDown};
    const QFontMetricsF metrics(pixelFont(badge.fontSize, QFont::DemiBold));
    double width = badge.symbol.empty() ? 0 : badge.fontSize;
    if (!badge.text.isEmpty()) width += (badge.symbol.empty() ? 0 : 2) + metrics.horizontalAdvance(badge.text);
    const double height = std::max<double>(badge.fontSize, metrics.height());
    return {width + 2 * across, height + 2 * upDown};
}

std::vector<std::pair<QRectF, GridBadge>> AssetGridCellDelegate::badgeLayout(const QRectF& cell, int row) const {
    const QRectF picture = G::pictureRect(cell, orientation_);
    GridCellBadges badges = badgesFor(row);
    std::vector<std::pair<QRectF, GridBadge>> placed;
    if (badges.jersey) {
        const QSizeF size = badgeSize(*badges.jersey);
        placed.emplace_back(QRectF(picture.topLeft() + QPointF(6, 6), size), std::move(*badges.jersey));
    }
    double x = picture.left() + 6;
    for (auto& badge : badges.status) {
        const QSizeF size = badgeSize(badge);
        placed.emplace_back(QRectF(QPointF(x, picture.bottom() - 6 - size.height()), size), std::move(badge));
        x += size.width() + 3;
    }
    if (badges.kind) {
        const QSizeF size = badgeSize(*badges.kind);
        placed.emplace_back(QRectF(picture.bottomRight() - QPointF(6 + size.width(), 6 + size.height()), size),
                            std::move(*badges.kind));
    }
    return placed;
}

const QPixmap& AssetGridCellDelegate::symbolPixmap(const std::string& symbol, int size) const {
    auto [it, added] = symbols_.try_emplace({symbol, size});
    if (added) it->second = SymbolIcons::icon(symbol).pixmap(size, size);
    return it->second;
}

void AssetGridCellDelegate::paintBadge(QPainter& painter, const QRectF& rect, const GridBadge& badge) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.background);
    if (badge.shape == GridBadge::Shape::circle) painter.drawEllipse(rect);
    else painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    const auto [across, upDown] = badgeInsets(badge);
    const QRectF content = rect.adjusted(across, upDown, -across, -upDown);
    double x = content.left();
    if (!badge.symbol.empty()) {
        const QPixmap& pixmap = symbolPixmap(badge.symbol, badge.fontSize);
        const QRectF symbolRect(x, content.center().y() - badge.fontSize / 2.0, badge.fontSize, badge.fontSize);
        if (!pixmap.isNull()) painter.drawPixmap(symbolRect.toRect(), pixmap);
        else {
            painter.setBrush(badge.foreground);
            painter.drawEllipse(symbolRect.adjusted(2, 2, -2, -2));
        }
        x += badge.fontSize + 2;
    }
    if (!badge.text.isEmpty()) {
        QFont font = pixelFont(badge.fontSize, QFont::DemiBold);
        font.setStyleHint(QFont::Monospace);
        painter.setFont(font);
        painter.setPen(badge.foreground);
        painter.drawText(QRectF(x, content.top(), content.right() - x + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, badge.text);
    }
}

void AssetGridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const core::MediaAsset& asset = model_.asset(row);
    const LibraryState& state = model_.library().state();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool active = state.selection == asset.id();
    const bool selected = state.selectedAssets.contains(asset.id());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF cell = cellRect(option.rect);
    if (hovered) {
        const QPointF centre = cell.center();
        painter->translate(centre);
        painter->scale(1.03, 1.03);
        painter->translate(-centre);
    }
    const QRectF picture = G::pictureRect(cell, orientation_);
    QPainterPath rounded;
    rounded.addRoundedRect(picture, G::kCornerRadius, G::kCornerRadius);
    if (hovered && !selected) painter->fillPath(rounded.translated(0, 2), alpha(Qt::black, 0.16));

    // The picture: the thumbnail filling the block, else the kind's symbol on the theme's ink.
    painter->save();
    painter->setClipPath(rounded);
    painter->fillRect(picture, Riderazi::ink1());
    if (const QImage* thumbnail = thumbnails_.find(asset.id(), state.derivativeCacheEpoch)) {
        const QSizeF target = QSizeF(thumbnail->size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawImage(QRectF(picture.center() - QPointF(target.width() / 2, target.height() / 2), target),
                           *thumbnail);
    } else {
        const int side = static_cast<int>(std::min(picture.width(), picture.height()) / 3);
        const QPixmap& symbol = symbolPixmap(std::string(GridCellBadges::kindSymbol(asset.kind())), side);
        if (!symbol.isNull())
            painter->drawPixmap(QRectF(picture.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side)).toRect(),
                                symbol);
    }
    painter->restore();

    // The selection outline.
    const QColor teal = Riderazi::teal3();
    if (active || selected) {
        painter->fillPath(rounded, alpha(teal, active ? 0.16 : 0.10));
        painter->setPen(QPen(alpha(teal, active ? 0.90 : 0.55), active ? 2.5 : 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(rounded);
    } else if (hovered) {
        painter->setPen(QPen(alpha(option.palette.color(QPalette::Text), 0.10), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(rounded);
    }

    for (const auto& [rect, badge] : badgeLayout(cell, row))
        paintBadge(*painter, rect, badge);

    // The name block, plain text.
    const GridCellNameBlock names = GridCellNameBlock::of(state, asset);
    const QFont nameFont = pixelFont(G::kNameFont);
    const QFont fileFont = pixelFont(G::kFileNameFont);
    const QFontMetricsF nameMetrics(nameFont);
    const double width = picture.width();
    double y = picture.bottom() + G::kRowGap;
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(QPalette::Text));
    for (const QString& line : wrapTwoLines(names.name, nameFont, width)) {
        painter->drawText(QRectF(picture.left(), y, width, nameMetrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                          line);
        y += nameMetrics.lineSpacing();
    }
    if (!names.fileName.isEmpty()) {
        const QFontMetricsF fileMetrics(fileFont);
        painter->setFont(fileFont);
        painter->setPen(alpha(option.palette.color(QPalette::Text), 0.5));
        painter->drawText(QRectF(picture.left(), y + 1, width, fileMetrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop,
                          fileMetrics.elidedText(names.fileName, Qt::ElideMiddle, width));
    }
    painter->restore();
}

bool AssetGridCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (!event || !view || !index.isValid()) return false;
    for (const auto& [rect, badge] : badgeLayout(cellRect(option.rect), index.row())) {
        if (!rect.contains(event->pos())) continue;
        if (badge.tooltip.isEmpty()) break;
        QToolTip::showText(event->globalPos(), badge.tooltip.toHtmlEscaped(), view->viewport(), rect.toRect());
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quillon::app
