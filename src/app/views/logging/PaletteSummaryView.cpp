#include "app/views/logging/PaletteSummaryView.h"

#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FlowLayout.h"
#include "app/views/project/ProjectChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

void scaleFont(QWidget* widget, double factor, std::optional<QFont::Weight> weight = std::nullopt) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    if (weight) font.setWeight(*weight);
    widget->setFont(font);
}

} // namespace

PaletteSummaryView::PaletteSummaryView(PaletteSummaryInfo info, int maxChips, QWidget* parent)
    : QWidget(parent), info_(std::move(info)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setObjectName("paletteIcon");
    const int iconSize = fontMetrics().height() * 3 / 4;
    icon->setPixmap(SymbolIcons::icon("list.bullet.rectangle").pixmap(iconSize, iconSize, QIcon::Disabled));
    name_ = new QLabel(this);
    name_->setObjectName("paletteName");
    name_->setTextFormat(Qt::PlainText);
    name_->setMinimumWidth(0);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scaleFont(name_, 0.95, QFont::Medium);
    auto* count = new QLabel(countText(info_.fieldLabels.size()), this);
    count->setObjectName("fieldCount");
    count->setTextFormat(Qt::PlainText);
    scaleFont(count, 0.85);
    QPalette secondary = count->palette();
    secondary.setColor(QPalette::WindowText, ProjectChip::secondary());
    count->setPalette(secondary);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addWidget(name_, 1, Qt::AlignVCenter);
    header->addWidget(count, 0, Qt::AlignVCenter);
    column->addLayout(header);

    if (!info_.fieldLabels.empty()) {
        auto* chips = new QWidget(this);
        chips->setObjectName("fieldChips");
        auto* wrap = new FlowLayout(chips, 5);
        for (const auto& text : chipTexts(info_.fieldLabels, maxChips)) wrap->addWidget(fieldChip(chips, text));
        column->addWidget(chips);
    }
    column->addStretch(1);
    elideName();
}

QString PaletteSummaryView::countText(std::size_t labels) {
    return QStringLiteral("\u00b7 %1 field%2").arg(labels).arg(labels == 1 ? "" : "s");
}

QStringList PaletteSummaryView::chipTexts(const std::vector<std::string>& labels, int maxChips) {
    QStringList out;
    const auto shown = std::min(labels.size(), static_cast<std::size_t>(std::max(maxChips, 0)));
    for (std::size_t i = 0; i < shown; ++i) out << QString::fromStdString(labels[i]);
    if (labels.size() > shown) out << QStringLiteral("+%1 more").arg(labels.size() - shown);
    return out;
}

QLabel* PaletteSummaryView::fieldChip(QWidget* parent, const QString& text) {
    auto* chip = ProjectChip::label(parent, "fieldChip", text,
                                    {.fill = ProjectChip::secondary(), .fillOpacity = 0.15,
                                     .foreground = parent->palette().color(QPalette::WindowText)});
    chip->setStyleSheet(chip->styleSheet() + QStringLiteral(" QLabel { padding: 2px 7px; }"));
    scaleFont(chip, 0.9);
    return chip;
}

void PaletteSummaryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideName();
}

void PaletteSummaryView::elideName() {
    const QString full = QString::fromStdString(info_.profileName);
    const int width = name_->width();
    name_->setText(width > 0 ? name_->fontMetrics().elidedText(full, Qt::ElideRight, width) : full);
}

} // namespace quillon::app
