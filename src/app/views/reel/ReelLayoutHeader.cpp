#include "app/views/reel/ReelLayoutHeader.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/project/ProjectChip.h"
#include "core/platform/UserDefaults.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace quillon::app {

using Property = LibraryViewModel::Property;

ReelLayoutHeader::ReelLayoutHeader(LibraryViewModel& library, core::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), library_(library), defaults_(defaults) {
    setObjectName("reelLayoutHeader");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Riderazi::material());
    setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    auto* title = new QLabel("Reel", this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    row->addWidget(title);

    count_ = new QLabel(this);
    count_->setObjectName("clipCount");
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(ProjectChip::secondary().name()));
    row->addWidget(count_);
    row->addStretch(1);
    row->addSpacing(8);

    export_ = new QPushButton(SymbolIcons::icon("square.and.arrow.up"), QString::fromUtf8("Export Reel as FCPXML\u2026"), this);
    export_->setObjectName("exportReel");
    export_->setToolTip(ProjectChip::plainTooltip(QString::fromUtf8(
        "Export the reel (String-Out capture order) as a back-to-back FCPXML sequence \u2014 imports into "
        "Resolve/Premiere/FCP as one timeline")));
    connect(export_, &QPushButton::clicked, this, &ReelLayoutHeader::exportRequested);
    row->addWidget(export_);

    auto* picker = new QWidget(this);
    picker->setObjectName("layoutPicker");
    picker->setAccessibleName("Layout");
    picker->setToolTip(ProjectChip::plainTooltip(QString::fromUtf8(
        "Strips \u2014 a grid of filmstrip cells (hover to scrub + preview). String-Out \u2014 one continuous capture-order "
        "timeline with a global scrub bar (\u2303-drag to snap to the nearest mark).")));
    auto* segmented = new QHBoxLayout(picker);
    segmented->setContentsMargins(0, 0, 0, 0);
    segmented->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (core::ReelLayout layout : core::kAllReelLayouts) {
        auto* option = new QToolButton(picker);
        option->setObjectName(QString::fromUtf8(core::toString(layout).data(), qsizetype(core::toString(layout).size())));
        option->setText(QString::fromUtf8(core::label(layout).data(), qsizetype(core::label(layout).size())));
        option->setCheckable(true);
        group->addButton(option);
        segmented->addWidget(option);
        connect(option, &QToolButton::clicked, this, [this, layout] { store(layout); });
        (layout == core::ReelLayout::strips ? strips_ : stringOut_) = option;
    }
    row->addWidget(picker);

    segments_ = new QToolButton(this);
    segments_->setObjectName("segments");
    segments_->setText("Segments");
    segments_->setIcon(SymbolIcons::icon("rectangle.split.3x1"));
    segments_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    segments_->setCheckable(true);
    segments_->setToolTip(ProjectChip::plainTooltip(QString::fromUtf8(
        "Break each clip's filmstrip row at its segment in/out marks \u2014 every marked range reads as its own strip row, "
        "the stretches between keep theirs. Off \u2014 one continuous strip per clip. (Never changes the active clip's own "
        "timeline.)")));
    connect(segments_, &QToolButton::toggled, this, [this](bool on) {
        const auto style = on ? core::ReelStripStyle::segments : core::ReelStripStyle::continuous;
        if (style == stripStyle()) return;
        defaults_.setString(core::kReelStripStylePersistenceKey, core::toString(style));
        emit stripStyleChanged(style);
    });
    row->addWidget(segments_);

    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::filterVersion || property == Property::assets) refresh();
    });
    refresh();
}

core::ReelLayout ReelLayoutHeader::reelLayout() const {
    return core::reelLayoutFromPersisted(defaults_.string(core::kReelLayoutPersistenceKey));
}

core::ReelStripStyle ReelLayoutHeader::stripStyle() const {
    return core::reelStripStyleFromPersisted(defaults_.string(core::kReelStripStylePersistenceKey));
}

void ReelLayoutHeader::setReelMapEmpty(bool empty) {
    reelMapEmpty_ = empty;
    refresh();
}

void ReelLayoutHeader::setExportAvailable(bool available) {
    exportAvailable_ = available;
    refresh();
}

void ReelLayoutHeader::store(core::ReelLayout layout) {
    const bool changed = defaults_.string(core::kReelLayoutPersistenceKey) != std::string(core::toString(layout));
    defaults_.setString(core::kReelLayoutPersistenceKey, core::toString(layout));
    refresh();
    if (changed) emit reelLayoutChanged(layout);
}

void ReelLayoutHeader::refresh() {
    const auto n = std::int64_t(library_.filter().filteredAssets().size());
    count_->setText(QString::number(n) + " clip" + (n == 1 ? "" : "s"));
    const bool stringOut = reelLayout() == core::ReelLayout::stringOut;
    export_->setVisible(stringOut);
    export_->setEnabled(exportAvailable_ && !reelMapEmpty_);
    strips_->setChecked(!stringOut);
    stringOut_->setChecked(stringOut);
    segments_->setVisible(!stringOut);
    const QSignalBlocker quiet(segments_);
    segments_->setChecked(stripStyle() == core::ReelStripStyle::segments);
}

} // namespace quillon::app
