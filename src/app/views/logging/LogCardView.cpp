#include "app/views/logging/LogCardView.h"

#include "app/library/LibraryViewModelBatchConfirm.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelPaletteOptions.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelReasoning.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/LibraryViewModelSidecarWrites.h"
#include "app/library/LibraryViewModelSubjectLinks.h"
#include "app/library/LibraryViewModelSubjectMarking.h"
#include "app/library/LogInputController.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/PlatformWords.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SelectionPerf.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/LogCardText.h"
#include "app/views/logging/LogKeyboardCapture.h"
#include "app/views/logging/ProfileFieldRow.h"
#include "app/views/logging/SubjectRowHooks.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;
using Tint = LogCardText::Tint;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QColor colour(Tint tint) {
    switch (tint) {
    case Tint::flare: return Riderazi::flare();
    case Tint::green: return QColor(52, 199, 89);
    case Tint::orange: return QColor(255, 149, 0);
    case Tint::grey: return QColor(142, 142, 147);
    case Tint::secondary: return Riderazi::muted();
    }
    return Riderazi::muted();
}

QLabel* symbol(QWidget* parent, std::string_view name, int size) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::icon(name).pixmap(size, size));
    return label;
}

QLabel* text(QWidget* parent, const char* name, double scale, const QColor& ink, bool semibold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    return label;
}

// A rounded box filled with `tint` at `fill` and outlined with it at `stroke`.
QFrame* box(QWidget* parent, const char* name, const QColor& tint, double fill, double stroke) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                             .arg(QString::fromLatin1(name), FieldChip::rgba(tint, fill), FieldChip::rgba(tint, stroke)));
    return frame;
}

void clearLayout(QVBoxLayout& layout) {
    FieldChip::discardItems(layout);
}

// Puts the lines into `layout` in place of what it held: monospaced and orange, each on one line shortened
// in the middle (`elide`) or wrapped, then the count of the rest.
void showCappedLines(QVBoxLayout& layout, const LogCardText::CappedLines& lines, bool elide) {
    clearLayout(layout);
    QWidget* parent = layout.parentWidget();
    for (const auto& line : lines.lines) {
        auto* label = text(parent, "cappedLine", 0.8, colour(Tint::orange));
        QFont mono = label->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setProperty("fullText", qs(line));
        label->setWordWrap(!elide);
        label->setText(elide ? label->fontMetrics().elidedText(qs(line), Qt::ElideMiddle, 420) : qs(line));
        if (elide) label->setToolTip(qs(line));
        layout.addWidget(label);
    }
    if (lines.more) {
        auto* more = text(parent, "cappedMore", 0.8, Riderazi::faint());
        more->setText(qs(*lines.more));
        layout.addWidget(more);
    }
}

} // namespace

LogCardView::LogCardView(LibraryViewModel& model, core::MediaAsset asset, QWidget* parent)
    : QWidget(parent), model_(model), asset_(std::move(asset)), controller_(std::make_shared<LogInputController>()) {
    setObjectName("logCard");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("logCardScroll");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    content->setObjectName("logCardContent");
    stack_ = new QVBoxLayout(content);
    stack_->setContentsMargins(14, 14, 14, 14);
    stack_->setSpacing(16);
    stack_->setAlignment(Qt::AlignTop);
    stack_->addWidget(buildHeader());
    stack_->addWidget(buildBanner());
    stack_->addWidget(buildConfirmRow());
    stack_->addWidget(buildWriteBack());
    stack_->addWidget(buildBatchResult());
    stack_->addWidget(buildSuggestionBar());
    rowsHost_ = new QWidget(content);
    rowsHost_->setObjectName("fieldRows");
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(16);
    stack_->addWidget(rowsHost_);
    stack_->addStretch(1);
    scroll_->setWidget(content);
    capture_ = new LogKeyboardCapture(content, controller_.get(), true);
    capture_->setObjectName("logKeyboardCapture");
    capture_->lower();
    capture_->setRefocusToken(refocusToken());

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setObjectName("confirmAllShortcut");
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &LogCardView::confirmAllByShortcut);

    connect(&model_, &LibraryViewModel::changed, this, &LogCardView::onModelChanged);
    connect(controller_.get(), &LogInputController::changed, this, [this](LogInputController::Property property) {
        using P = LogInputController::Property;
        switch (property) {
        case P::values:
            refreshRowValues();
            refreshHeader();
            loadSubjectDisplayOrder();
            break;
        case P::suggestions:
            refreshRowSuggestions();
            refreshHeader();
            refreshSuggestionBar();
            refreshConfirmRow();
            loadSubjectDisplayOrder();
            break;
        case P::reviewFocusKey: refreshRowSuggestions(); break;
        case P::codeEntry:
            model_.assign(&LibraryState::logCodeEntry, controller_->codeEntry(), Property::logCodeEntry);
            break;
        }
    });

    rebuildRows();
    refreshHeader();
    refreshBanner();
    refreshWriteBack();
    refreshSuggestionBar();
    refreshConfirmRow();
    refreshBatchResult();
    sync();
    lastSubjectKey_ = subjectTaskKey();
    loadConfirmedSubjects();
    loadSubjectDisplayOrder();
}

LogCardView::~LogCardView() {
    disconnect(&model_, nullptr, this, nullptr);
    auto& state = model_.mutableState();
    model_.assign(&LibraryState::logCodeEntry, std::nullopt, Property::logCodeEntry);
    state.logCardCaptureActive = false;
    if (const auto active = state.activePaletteCapture.lock(); active && active.get() == controller_.get())
        state.activePaletteCapture.reset();
}

void LogCardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    auto& state = model_.mutableState();
    state.logCardCaptureActive = true;
    state.activePaletteCapture = std::static_pointer_cast<PaletteCapture>(controller_);
}

core::LogSelectorProfile LogCardView::paletteInForce() const {
    return model_.projects().resolvedPalette(model_.state().activeProjectID);
}

std::int64_t LogCardView::batchCount() const {
    const auto& selected = model_.state().selectedAssets;
    return LogCardText::batchCount(selected.contains(assetID()), selected.size(),
                                   [this] { return model_.fieldWrites().selectedFilteredCount(); });
}

core::ConfirmAllAffordance LogCardView::confirmAffordance() const {
    return core::ConfirmAllAffordance::resolve(batchCount(), !controller_->suggestions().empty());
}

void LogCardView::confirmAllByShortcut() {
    switch (confirmAffordance().action) {
    case core::ConfirmAllAffordance::Action::none: return;
    case core::ConfirmAllAffordance::Action::thisClip: controller_->confirmAllSuggestions(); return;
    case core::ConfirmAllAffordance::Action::selection:
        if (!model_.state().confirmingSelection) confirmSelection();
        return;
    }
}

void LogCardView::confirmSelection() {
    model_.batchConfirm().confirmSuggestionsForSelection(model_.selection().selectionTargets(assetID()));
}

ProfileFieldRow* LogCardView::row(const std::string& key) const {
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : it->second.data();
}

// ---- header --------------------------------------------------------------------------------------

QWidget* LogCardView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName("logCardHeader");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(symbol(header, "list.bullet.rectangle.portrait", 16));
    picker_ = new QComboBox(header);
    picker_->setObjectName("palettePicker");
    picker_->setFixedWidth(150);
    pickerDim_ = new QGraphicsOpacityEffect(picker_);
    picker_->setGraphicsEffect(pickerDim_);
    // Only a person's choice switches the palette; refreshing the list never does.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QString id = picker_->itemData(index).toString();
        if (!id.isEmpty()) model_.projects().switchActiveLogProfileByUser(id.toStdString());
    });
    top->addWidget(picker_);
    top->addStretch(1);
    statusPill_ = text(header, "statusPill", 0.8, Riderazi::muted(), true);
    top->addWidget(statusPill_);
    column->addLayout(top);

    auto* hintRow = new QHBoxLayout();
    hintRow->setSpacing(4);
    hintRow->addWidget(symbol(header, "keyboard", 11));
    keyboardHint_ = text(header, "keyboardHint", 0.8, Riderazi::muted());
    keyboardHint_->setWordWrap(true);
    hintRow->addWidget(keyboardHint_, 1);
    column->addLayout(hintRow);

    reviewHint_ = new QWidget(header);
    reviewHint_->setObjectName("reviewHint");
    auto* reviewRow = new QHBoxLayout(reviewHint_);
    reviewRow->setContentsMargins(0, 0, 0, 0);
    reviewRow->setSpacing(4);
    reviewRow->addWidget(symbol(reviewHint_, "sparkles", 11));
    reviewHintText_ = text(reviewHint_, "reviewHintText", 0.8, Riderazi::flare());
    reviewRow->addWidget(reviewHintText_, 1);
    column->addWidget(reviewHint_);
    return header;
}

void LogCardView::refreshHeader() {
    const auto& state = model_.state();
    const auto inForce = paletteInForce();
    const auto owner = LogCardText::paletteOwner(state.activeProjectID, model_.projects().projectList());

    {
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        for (const auto& profile : state.logProfiles) picker_->addItem(qs(profile.name), qs(profile.id));
        picker_->setCurrentIndex(picker_->findData(qs(state.activeLogProfileID)));
    }
    picker_->setEnabled(!owner.lockedByProject);
    picker_->setToolTip(qs(LogCardText::pickerTooltip(owner)));
    pickerDim_->setOpacity(owner.lockedByProject ? 0.55 : 1.0);

    const bool logged = controller_->isLogged();
    const QColor pill = logged ? colour(Tint::green) : colour(Tint::secondary);
    statusPill_->setText(qs(LogCardText::statusPill(logged)));
    statusPill_->setProperty("logged", logged);
    statusPill_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                                   .arg(pill.name(), FieldChip::rgba(pill, 0.2)));

    keyboardHint_->setText(qs(LogCardText::hintText(inForce, owner)));
    const auto pending = controller_->suggestions().size();
    reviewHint_->setVisible(pending > 0);
    reviewHintText_->setText(qs(LogCardText::reviewHint(pending)));
}

// ---- batch banner ----------------------------------------------------------------------------------

QFrame* LogCardView::buildBanner() {
    const QColor orange = colour(Tint::orange);
    banner_ = box(this, "batchBanner", orange, 0.12, 0.35);
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(symbol(banner_, "square.stack.3d.down.right.fill", 16));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    bannerTitle_ = text(banner_, "bannerTitle", 0.9, orange, true);
    texts->addWidget(bannerTitle_);
    auto* note = text(banner_, "bannerNote", 0.75, Riderazi::muted());
    note->setText(QString::fromUtf8(LogCardText::kBannerNote));
    texts->addWidget(note);
    row->addLayout(texts);
    row->addStretch(1);
    return banner_;
}

void LogCardView::refreshBanner() {
    const auto count = batchCount();
    banner_->setVisible(count >= 2);
    bannerTitle_->setText(qs(LogCardText::bannerTitle(count)));
    banner_->setAccessibleName(qs(LogCardText::bannerAccessibleName(count)));
}

// ---- sidecar write-back status -------------------------------------------------------------------

QFrame* LogCardView::buildWriteBack() {
    writeBack_ = new QFrame(this);
    writeBack_->setObjectName("writeBackStatus");
    auto* column = new QVBoxLayout(writeBack_);
    column->setContentsMargins(0, 0, 0, 0);

    const QColor orange = colour(Tint::orange);
    strandedBox_ = box(writeBack_, "strandedBox", orange, 0.1, 0.3);
    auto* boxColumn = new QVBoxLayout(strandedBox_);
    boxColumn->setContentsMargins(8, 8, 8, 8);
    boxColumn->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(symbol(strandedBox_, "externaldrive.badge.xmark", 11), 0, Qt::AlignTop);
    strandedHeadline_ = text(strandedBox_, "strandedHeadline", 0.9, Riderazi::cream());
    strandedHeadline_->setWordWrap(true);
    strandedHeadline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(strandedHeadline_, 1);
    auto* retry = new QPushButton(QStringLiteral("Retry"), strandedBox_);
    retry->setObjectName("retryStranded");
    FieldChip::setCaption(retry, 0.8);
    connect(retry, &QPushButton::clicked, this, [this] { model_.sidecarWriteThrough().retryStranded(); });
    top->addWidget(retry, 0, Qt::AlignTop);
    auto* dismiss = FieldChip::symbolButton(strandedBox_, "dismissStranded", "xmark.circle.fill", QStringLiteral("Dismiss"), [this] {
        auto& through = model_.sidecarWriteThrough();
        if (!through.stranded().empty()) through.dismissStranded();
    });
    top->addWidget(dismiss, 0, Qt::AlignTop);
    boxColumn->addLayout(top);
    strandedLines_ = new QVBoxLayout();
    strandedLines_->setSpacing(2);
    boxColumn->addLayout(strandedLines_);
    column->addWidget(strandedBox_);

    pendingRow_ = new QWidget(writeBack_);
    pendingRow_->setObjectName("pendingRow");
    auto* pending = new QHBoxLayout(pendingRow_);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(5);
    auto* spinner = new QProgressBar(pendingRow_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(12, 12);
    pending->addWidget(spinner);
    pendingText_ = text(pendingRow_, "pendingText", 0.7, Riderazi::muted());
    pendingText_->setWordWrap(true);
    pending->addWidget(pendingText_, 1);
    column->addWidget(pendingRow_);
    return writeBack_;
}

void LogCardView::refreshWriteBack() {
    const auto& state = model_.state();
    const auto& stranded = state.strandedSidecarWrites;
    const auto pending = LogCardText::pendingText(state.sidecarWriteBackPending);
    strandedBox_->setVisible(!stranded.empty());
    pendingRow_->setVisible(stranded.empty() && pending.has_value());
    writeBack_->setVisible(!stranded.empty() || pending.has_value());
    pendingText_->setText(qs(pending.value_or(std::string())));
    if (stranded.empty()) return;
    strandedHeadline_->setText(qs(LogCardText::strandedHeadline(stranded.size())));
    showCappedLines(*strandedLines_, LogCardText::strandedLines(stranded), true);
}

// ---- AI suggestion bar ---------------------------------------------------------------------------

QWidget* LogCardView::buildSuggestionBar() {
    const QColor flare = Riderazi::flare();
    suggestionBar_ = box(this, "aiSuggestionBar", flare, 0.07, 0.2);
    auto* column = new QVBoxLayout(suggestionBar_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);
    auto* top = new QHBoxLayout();
    top->addWidget(symbol(suggestionBar_, "sparkles", 12));
    suggestionTitle_ = text(suggestionBar_, "suggestionTitle", 0.9, flare, true);
    top->addWidget(suggestionTitle_);
    badge_ = text(suggestionBar_, "provenanceBadge", 0.7, Riderazi::muted(), true);
    top->addWidget(badge_);
    top->addStretch(1);
    auto* reReason = FieldChip::symbolButton(suggestionBar_, "reReason", "arrow.clockwise",
                                             QStringLiteral("Re-reason \u2014 clear this clip's cached AI result and run the model again"),
                                             [this] { model_.reasoning().reReason(assetID()); });
    top->addWidget(reReason);
    confirmAll_ = new QPushButton(SymbolIcons::icon("checkmark.circle.fill"), QStringLiteral("Confirm all"), suggestionBar_);
    confirmAll_->setObjectName("confirmAll");
    confirmAll_->setToolTip(QStringLiteral("Confirm this clip's suggested values."));
    connect(confirmAll_, &QPushButton::clicked, this, [this] { controller_->confirmAllSuggestions(); });
    top->addWidget(confirmAll_);
    column->addLayout(top);
    reviewedNote_ = text(suggestionBar_, "reviewedPerClip", 0.7, Riderazi::muted());
    reviewedNote_->setWordWrap(true);
    column->addWidget(reviewedNote_);

    auto* legend = new QHBoxLayout();
    legend->setSpacing(12);
    for (const auto& entry : LogCardText::legend()) {
        auto* chip = new QHBoxLayout();
        chip->setSpacing(3);
        auto* square = new QLabel(suggestionBar_);
        square->setFixedSize(9, 9);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(FieldChip::rgba(colour(entry.tint), 0.45)));
        chip->addWidget(square);
        auto* label = text(suggestionBar_, "legendText", 0.7, Riderazi::muted());
        label->setText(qs(entry.text));
        chip->addWidget(label);
        legend->addLayout(chip);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return suggestionBar_;
}

void LogCardView::refreshSuggestionBar() {
    const auto pending = controller_->suggestions().size();
    suggestionBar_->setVisible(pending > 0);
    suggestionTitle_->setText(qs(LogCardText::suggestionBarTitle(pending)));
    const auto affordance = confirmAffordance();
    confirmAll_->setVisible(affordance.showsClipConfirm());
    reviewedNote_->setVisible(affordance.showsSelectionConfirm());
    reviewedNote_->setText(qs(LogCardText::reviewedPerClipNote(batchCount())));
    const bool hasRationale = pending > 0 && model_.reasoning().reasoningRationale(assetID()).has_value();
    badge_->setVisible(hasRationale);
    if (!hasRationale) return;
    namespace Badge = core::ReasoningProvenanceBadge;
    const auto style = Badge::style(model_.reasoning().reasoningProvider(assetID()));
    const QColor tint = colour(LogCardText::badgeTint(style));
    badge_->setText(qs(Badge::label(style)));
    badge_->setToolTip(qs(PlatformWords::localize(Badge::help(style))));
    badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 3px; padding: 1px 4px; }")
                              .arg(tint.name(), FieldChip::rgba(tint, 0.18)));
}

// ---- selection confirmation and its result -------------------------------------------------------

QWidget* LogCardView::buildConfirmRow() {
    confirmRow_ = new QWidget(this);
    confirmRow_->setObjectName("confirmSelectionRow");
    auto* row = new QHBoxLayout(confirmRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    confirmSelection_ = new QPushButton(confirmRow_);
    confirmSelection_->setObjectName("confirmSelection");
    const QColor orange = colour(Tint::orange);
    confirmSelection_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 3px 8px; }"
                                                    "QPushButton:disabled { background: %2; }")
                                         .arg(orange.name(), FieldChip::rgba(orange, 0.4)));
    connect(confirmSelection_, &QPushButton::clicked, this, &LogCardView::confirmSelection);
    row->addWidget(confirmSelection_);
    auto* note = text(confirmRow_, "confirmSelectionNote", 0.7, Riderazi::muted());
    note->setText(QString::fromUtf8(LogCardText::kConfirmSelectionNote));
    row->addWidget(note);
    row->addStretch(1);
    return confirmRow_;
}

void LogCardView::refreshConfirmRow() {
    const auto count = batchCount();
    const bool running = model_.state().confirmingSelection;
    confirmRow_->setVisible(confirmAffordance().showsSelectionConfirm());
    confirmSelection_->setEnabled(!running);
    confirmSelection_->setIcon(running ? QIcon() : SymbolIcons::icon("checkmark.circle.fill"));
    confirmSelection_->setText(running ? QStringLiteral("\u2026") : qs(LogCardText::confirmSelectionTitle(count)));
    confirmSelection_->setToolTip(qs(LogCardText::confirmSelectionTooltip(count)));
}

QFrame* LogCardView::buildBatchResult() {
    batchResult_ = new QFrame(this);
    batchResult_->setObjectName("batchConfirmResult");
    auto* column = new QVBoxLayout(batchResult_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    batchResultIcon_ = new QLabel(batchResult_);
    top->addWidget(batchResultIcon_, 0, Qt::AlignTop);
    batchSummary_ = text(batchResult_, "batchSummary", 0.9, Riderazi::cream());
    batchSummary_->setWordWrap(true);
    batchSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(batchSummary_, 1);
    undo_ = new QPushButton(QStringLiteral("Undo"), batchResult_);
    undo_->setObjectName("undoBatch");
    FieldChip::setCaption(undo_, 0.8);
    connect(undo_, &QPushButton::clicked, this, [this] { model_.batchConfirm().undoLastBatchApply(); });
    top->addWidget(undo_, 0, Qt::AlignTop);
    top->addWidget(FieldChip::symbolButton(batchResult_, "dismissBatchResult", "xmark.circle.fill", QStringLiteral("Dismiss"),
                                           [this] { model_.batchConfirm().dismissLastBatchConfirm(); }),
                   0, Qt::AlignTop);
    column->addLayout(top);
    failureLines_ = new QVBoxLayout();
    failureLines_->setSpacing(2);
    column->addLayout(failureLines_);
    return batchResult_;
}

void LogCardView::refreshBatchResult() {
    const auto& outcome = model_.state().lastBatchConfirm;
    batchResult_->setVisible(outcome.has_value());
    if (!outcome) return;
    const bool problem = outcome->blocked.has_value() || !outcome->failed.empty();
    const QColor tint = colour(problem ? Tint::orange : Tint::green);
    batchResult_->setProperty("problem", problem);
    batchResult_->setStyleSheet(QStringLiteral("#batchConfirmResult { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                    .arg(FieldChip::rgba(tint, 0.1), FieldChip::rgba(tint, 0.3)));
    batchResultIcon_->setPixmap(
        SymbolIcons::icon(problem ? "exclamationmark.triangle.fill" : "checkmark.seal.fill").pixmap(11, 11));
    batchSummary_->setText(qs(LibraryViewModelBatchConfirm::batchConfirmSummary(*outcome)));
    undo_->setVisible(model_.state().batchUndoCount >= 1);
    showCappedLines(*failureLines_, LogCardText::failureLines(outcome->failed), false);
}

// ---- field rows ----------------------------------------------------------------------------------

void LogCardView::rebuildRows() {
    const auto inForce = paletteInForce();
    rowsPalette_ = inForce;
    rows_.clear();
    clearLayout(*rowsLayout_);
    for (const auto& def : inForce.fields) {
        ProfileFieldRow* fieldRow = makeRow(def, inForce);
        rowsLayout_->addWidget(fieldRow);
        rows_[def.key] = fieldRow;
    }
}

void LogCardView::rebuildSubjectRows() {
    if (!rowsPalette_) return;
    for (const auto& def : rowsPalette_->fields) {
        if (def.kind != core::FieldKind::subject) continue;
        ProfileFieldRow* old = row(def.key);
        if (!old) continue;
        ProfileFieldRow* fresh = makeRow(def, *rowsPalette_);
        delete rowsLayout_->replaceWidget(old, fresh);
        FieldChip::discard(old);
        rows_[def.key] = fresh;
    }
}

ProfileFieldRow* LogCardView::makeRow(const core::FieldDef& def, const core::LogSelectorProfile& inForce) {
    const auto& values = controller_->values();
    const auto& suggestions = controller_->suggestions();
    {
        ProfileFieldRow::Inputs in;
        in.def = def;
        const auto value = values.find(def.key);
        in.value = value != values.end() ? value->second : index::FieldValue::cleared();
        in.onWrite = [this, def](const index::FieldValue& v) { controller_->write(def, v, sidecar::LogSource::user); };
        if (const auto s = suggestions.find(def.key); s != suggestions.end()) in.suggestion = s->second;
        in.isReviewFocused = controller_->reviewFocusKey() == def.key;
        const std::string key = def.key;
        in.onAccept = [this, key] { controller_->accept(key); };
        in.onReject = [this, key] { controller_->reject(key); };
        in.onAcceptEdited = [this, key](const std::string& text) { controller_->acceptEdited(key, text); };
        in.examplePromptName = examplePromptName(def);
        in.onExampleMarquee = [this] {
            const auto prompt = model_.state().subjectExamplePrompt;
            if (!prompt) return;
            model_.tasks().start("arm subject example marquee", [model = &model_, prompt = *prompt](std::stop_token) {
                model->subjectMarking().armSubjectExampleMarquee(prompt);
            });
        };
        in.onExampleSkip = [this] { model_.assign(&LibraryState::subjectExamplePrompt, std::nullopt, Property::subjectExamplePrompt); };
        in.onAcceptOne = [this, key](const std::string& v) { controller_->acceptOne(key, v); };
        in.onRejectOne = [this, key](const std::string& v) { controller_->rejectOne(key, v); };
        if (def.kind == core::FieldKind::select || def.kind == core::FieldKind::multiSelect)
            in.onAddOption = [this, key](const std::string& option) {
                model_.paletteOptions().addFieldOption(paletteInForce().id, key, option);
            };
        in.paletteNameForAddOption = inForce.name;
        if (def.kind == core::FieldKind::subject) {
            std::set<std::string> confirmed;
            for (const auto& entry : confirmedSubjectEntityByName_) confirmed.insert(entry.first);
            in.confirmedSubjectNames = std::move(confirmed);
            SubjectRowHooks::attach(in, model_, this, confirmedSubjectEntityByName_, assetID());
            in.subjectDisplayOrder = subjectDisplayOrder_;
        }
        auto* fieldRow = new ProfileFieldRow(rowsHost_, std::move(in));
        fieldRow->setProperty("fieldKey", qs(def.key));
        return fieldRow;
    }
}

void LogCardView::refreshRowValues() {
    const auto& values = controller_->values();
    for (const auto& [key, fieldRow] : rows_) {
        if (!fieldRow) continue;
        const auto value = values.find(key);
        fieldRow->setValue(value != values.end() ? value->second : index::FieldValue::cleared());
    }
}

void LogCardView::refreshRowSuggestions() {
    const auto& suggestions = controller_->suggestions();
    const auto& focus = controller_->reviewFocusKey();
    for (const auto& [key, fieldRow] : rows_) {
        if (!fieldRow) continue;
        const auto s = suggestions.find(key);
        fieldRow->setSuggestion(s != suggestions.end() ? std::optional(s->second) : std::nullopt);
        fieldRow->setReviewFocused(focus == key);
    }
}

void LogCardView::refreshExamplePrompts() {
    for (const auto& [key, fieldRow] : rows_)
        if (fieldRow) fieldRow->setExamplePromptName(examplePromptName(fieldRow->def()));
}

std::optional<std::string> LogCardView::examplePromptName(const core::FieldDef& def) const {
    const auto& prompt = model_.state().subjectExamplePrompt;
    if (def.kind != core::FieldKind::subject || !prompt || prompt->fieldKey != def.key || prompt->assetID != assetID())
        return std::nullopt;
    return prompt->name;
}

// ---- reactions -----------------------------------------------------------------------------------

LogCardView::SyncKey LogCardView::syncKey() const {
    const auto& state = model_.state();
    return {assetID(), state.tagsRevision, state.profilesRevision, state.projectsRevision};
}

std::string LogCardView::subjectTaskKey() const {
    const auto& state = model_.state();
    return assetID().rawValue() + "|" + std::to_string(state.tagsRevision) + "|" + std::to_string(state.subjectsRevision);
}

void LogCardView::onModelChanged(LibraryViewModel::Property property) {
    switch (property) {
    case Property::tagsRevision:
    case Property::profilesRevision:
    case Property::projectsRevision:
    case Property::activeProjectID:
    case Property::activeLogProfileID:
        if (property == Property::tagsRevision) capture_->setRefocusToken(refocusToken());
        // A new palette in force is loaded afresh even when no revision moved.
        if (const bool paletteChanged = !rowsPalette_ || paletteInForce() != *rowsPalette_; paletteChanged) {
            sync();
            rebuildRows();
        } else if (syncKey() != lastSyncKey_) {
            sync();
        }
        refreshHeader();
        break;
    case Property::autoAI:
    case Property::suggestionsRevision: resync(); break;
    case Property::selectedAssets:
    case Property::selection:
    case Property::filterVersion:
    case Property::visibleAssetIDs:
    case Property::assets:
        refreshBanner();
        refreshConfirmRow();
        refreshSuggestionBar();
        break;
    case Property::strandedSidecarWrites:
    case Property::sidecarWriteBackPending: refreshWriteBack(); break;
    case Property::pendingFieldFocusKey: scrollToPendingField(); break;
    case Property::subjectExamplePrompt: refreshExamplePrompts(); break;
    case Property::lastBatchConfirm:
    case Property::batchUndoCount: refreshBatchResult(); break;
    case Property::confirmingSelection: refreshConfirmRow(); break;
    default: break;
    }
    if (property == Property::tagsRevision || property == Property::subjectsRevision) {
        if (const auto key = subjectTaskKey(); key != lastSubjectKey_) {
            lastSubjectKey_ = key;
            loadConfirmedSubjects();
            loadSubjectDisplayOrder();
        }
    }
}

void LogCardView::sync() {
    lastSyncKey_ = syncKey();
    controller_->setLibrary(&model_);
    controller_->setProfile(paletteInForce());
    const auto since = SelectionPerf::now();
    auto handle = controller_->load(assetID());
    if (!SelectionPerf::enabled()) return;
    const std::string clip = std::filesystem::path(asset_.urlText()).filename().string();
    model_.tasks().start("log card sync timing", [handle, since, clip](std::stop_token) {
        handle.wait();
        SelectionPerf::mark("log card", clip, since);
    });
}

QVariant LogCardView::refocusToken() const {
    return QString::fromStdString(assetID().rawValue() + "|" + std::to_string(model_.state().tagsRevision));
}

void LogCardView::loadConfirmedSubjects() {
    const auto generation = ++subjectGeneration_;
    QPointer<LogCardView> card(this);
    model_.tasks().start("log card confirmed subjects", [model = &model_, card, generation, id = assetID()](std::stop_token) {
        auto byName = LogCardText::confirmedSubjects(model->subjectLinks().subjectsInClip(id));
        model->tasks().onMain([&] {
            if (!card || generation != card->subjectGeneration_ || byName == card->confirmedSubjectEntityByName_) return;
            card->confirmedSubjectEntityByName_ = std::move(byName);
            card->rebuildSubjectRows();
        });
    });
}

void LogCardView::loadSubjectDisplayOrder() {
    const auto inForce = paletteInForce();
    const auto subject = std::find_if(inForce.fields.begin(), inForce.fields.end(),
                                      [](const core::FieldDef& def) { return def.kind == core::FieldKind::subject; });
    std::vector<std::string> names;
    if (subject != inForce.fields.end()) {
        const auto& values = controller_->values();
        const auto& suggestions = controller_->suggestions();
        const auto value = values.find(subject->key);
        const auto suggestion = suggestions.find(subject->key);
        names = LogCardText::subjectNames(value != values.end() ? std::optional(value->second) : std::nullopt,
                                          suggestion != suggestions.end() ? std::optional(suggestion->second) : std::nullopt);
    }
    const auto generation = ++orderGeneration_;
    if (names.empty()) {
        if (!subjectDisplayOrder_.empty()) {
            subjectDisplayOrder_.clear();
            rebuildSubjectRows();
        }
        return;
    }
    QPointer<LogCardView> card(this);
    model_.tasks().start("log card subject order", [model = &model_, card, generation, names, id = assetID()](std::stop_token) {
        auto ordered = model->subjectMarking().orderedSubjectDisplayNames(id, names);
        model->tasks().onMain([&] {
            if (!card || generation != card->orderGeneration_ || ordered == card->subjectDisplayOrder_) return;
            card->subjectDisplayOrder_ = std::move(ordered);
            card->rebuildSubjectRows();
        });
    });
}

void LogCardView::resync() {
    controller_->setSuggestContext(std::nullopt);
    sync();
}

void LogCardView::scrollToPendingField() {
    const auto& key = model_.state().pendingFieldFocusKey;
    if (!key) return;
    const auto def = paletteInForce().field(*key);
    if (!def) return;
    if (ProfileFieldRow* target = row(def->key)) {
        scroll_->widget()->adjustSize();
        const QPoint at = target->mapTo(scroll_->widget(), QPoint(0, target->height() / 2));
        scroll_->verticalScrollBar()->setValue(at.y() - scroll_->viewport()->height() / 2);
    }
    model_.assign(&LibraryState::pendingFieldFocusKey, std::nullopt, Property::pendingFieldFocusKey);
}

} // namespace quillon::app
