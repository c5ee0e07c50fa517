#include "app/views/logging/TagEntryField.h"

#include "app/shell/Riderazi.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/FlowLayout.h"
#include "index/tables/logging/TagVocabulary.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// One ranked suggestion: tag, use subtitle and score; a click commits it, the pointer highlights it.
class SuggestionRow : public QFrame {
public:
    SuggestionRow(QWidget* parent, const index::TagSuggestion& hit, bool highlighted, core::UnixTime now,
                  std::function<void()> onClick, std::function<void()> onEnter)
        : QFrame(parent), onClick_(std::move(onClick)), onEnter_(std::move(onEnter)) {
        setObjectName("suggestionRow");
        setProperty("tag", qs(hit.tag));
        setAttribute(Qt::WA_StyledBackground);
        const QString text = highlighted ? QStringLiteral("white") : Riderazi::cream().name();
        const QString sub = highlighted ? FieldChip::rgba(Qt::white, 0.8) : Riderazi::muted().name();
        setStyleSheet(QStringLiteral("#suggestionRow { background: %1; border-radius: 4px; }")
                          .arg(highlighted ? Riderazi::flare().name() : QStringLiteral("transparent")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* tag = new QLabel(qs(hit.tag), this);
        tag->setTextFormat(Qt::PlainText);
        tag->setStyleSheet(QStringLiteral("color: %1;").arg(text));
        auto* subtitle = new QLabel(qs(TagEntryState::subtitle(hit, now)), this);
        subtitle->setObjectName("subtitle");
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(sub));
        FieldChip::setCaption(subtitle, 0.75);
        column->addWidget(tag);
        column->addWidget(subtitle);
        row->addLayout(column);
        row->addStretch(1);
        auto* score = new QLabel(qs(TagEntryState::scoreBadge(hit.score)), this);
        score->setObjectName("score");
        QFont mono(QStringLiteral("monospace"));
        mono.setPointSizeF(7);
        mono.setWeight(QFont::Medium);
        score->setFont(mono);
        score->setStyleSheet(QStringLiteral("color: %1;").arg(highlighted ? FieldChip::rgba(Qt::white, 0.7) : Riderazi::faint().name()));
        row->addWidget(score);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }
    void enterEvent(QEnterEvent*) override {
        if (onEnter_) onEnter_();
    }

private:
    std::function<void()> onClick_, onEnter_;
};

} // namespace

bool TagInputControl::event(QEvent* event) {
    if (event->type() == QEvent::FocusOut && onFocusLost) onFocusLost();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto call = [](const std::function<void()>& handler) {
            if (handler) handler();
            return true;
        };
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return call(onSubmit);
        case Qt::Key_Tab: return call(onTab);
        case Qt::Key_Escape: return call(onEscape);
        case Qt::Key_Up:
            if (onArrow) onArrow(-1);
            return true;
        case Qt::Key_Down:
            if (onArrow) onArrow(1);
            return true;
        default: break;
        }
    }
    return QLineEdit::event(event);
}

TagEntryField::TagEntryField(QWidget* parent, const index::TagVocabulary& vocabulary,
                             std::function<void(const QString&)> onCommit, std::function<void(const QString&)> onRemove)
    : QWidget(parent), vocabulary_(vocabulary), onCommit_(std::move(onCommit)), onRemove_(std::move(onRemove)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    chipsLayout_ = FlowLayout::inNewWidget(this, 6);
    chips_ = chipsLayout_->parentWidget();
    column->addWidget(chips_);

    input_ = new TagInputControl(this);
    input_->setObjectName("tagInput");
    input_->setMinimumWidth(180);
    input_->setPlaceholderText(qs(TagEntryState::placeholder(false)));
    connect(input_, &QLineEdit::textEdited, this, &TagEntryField::textEdited);
    input_->onSubmit = [this] { commit(state_.submit()); };
    input_->onTab = [this] { commit(state_.tab()); };
    input_->onArrow = [this](int step) {
        state_.arrow(step);
        showPopover();
    };
    input_->onEscape = [this] {
        state_.escape();
        showPopover();
    };
    // The list floats above every window: it goes when the field is left, as a dismissed popover does.
    input_->onFocusLost = input_->onEscape;
    column->addWidget(input_, 0, Qt::AlignLeft | Qt::AlignTop);

    // A tool-tip window is never activated, so the field keeps the keyboard focus while the list shows.
    popover_ = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    popover_->setObjectName("tagSuggestions");
    popover_->setAttribute(Qt::WA_ShowWithoutActivating);
    popover_->setFocusPolicy(Qt::NoFocus);
    popover_->setFixedWidth(320);
    popover_->setStyleSheet(QStringLiteral("#tagSuggestions { background: %1; border: 1px solid %2; border-radius: 6px; }")
                                .arg(Riderazi::ink1().name(), Riderazi::faint().name()));
    popoverLayout_ = new QVBoxLayout(popover_);
    popoverLayout_->setContentsMargins(0, 4, 0, 4);
    popoverLayout_->setSpacing(0);
}

TagEntryField::~TagEntryField() = default;

void TagEntryField::hideEvent(QHideEvent* event) {
    popover_->hide();
    QWidget::hideEvent(event);
}

void TagEntryField::setAppliedTags(const QStringList& tags) {
    applied_ = tags;
    chipsLayout_->clear();
    for (const QString& tag : tags) {
        auto* chip = FieldChip::withActions(chips_, tag, Riderazi::flare(), 0.15,
                                            {{"xmark", {}, "removeTag", [this, tag] {
                                                  if (onRemove_) onRemove_(tag);
                                              }}});
        chip->setProperty("tag", tag);
        chipsLayout_->addWidget(chip);
    }
    chips_->setVisible(!tags.isEmpty());
    input_->setPlaceholderText(qs(TagEntryState::placeholder(!tags.isEmpty())));
}

void TagEntryField::textEdited(const QString& text) {
    const auto edit = state_.edit(text.toStdString());
    if (edit.committed && onCommit_) onCommit_(qs(*edit.committed));
    if (qs(edit.shown) != input_->text()) input_->setText(qs(edit.shown));
    if (edit.refresh) refresh(qs(edit.shown));
    showPopover();
}

void TagEntryField::refresh(const QString& text) {
    // The vocabulary is in memory: its answer is applied before the next keystroke is read.
    const std::string query = text.toStdString();
    std::vector<index::TagSuggestion> found;
    if (TagEntryState::needsQuery(query))
        found = vocabulary_.suggest(query, TagEntryState::suggestionLimit, core::unixTime(core::unixSeconds()));
    state_.applyRefresh(query, std::move(found));
}

void TagEntryField::commit(const std::optional<std::string>& tag) {
    if (tag && onCommit_) onCommit_(qs(*tag));
    syncInput();
    showPopover();
}

void TagEntryField::syncInput() {
    if (input_->text() != qs(state_.draft)) input_->setText(qs(state_.draft));
}

void TagEntryField::showPopover() {
    FieldChip::discardItems(*popoverLayout_);
    if (!state_.showSuggestions || !isVisible()) {
        popover_->hide();
        return;
    }
    const core::UnixTime now = core::unixTime(core::unixSeconds());
    for (std::size_t i = 0; i < state_.suggestions.size(); ++i) {
        const std::string tag = state_.suggestions[i].tag;
        auto* row = new SuggestionRow(
            popover_, state_.suggestions[i], i == state_.highlight, now, [this, tag] { commit(state_.commitText(tag)); },
            [this, i] {
                if (state_.highlight == i) return;
                state_.highlight = i;
                showPopover();
            });
        auto* inset = new QWidget(popover_);
        auto* insetLayout = new QHBoxLayout(inset);
        insetLayout->setContentsMargins(4, 0, 4, 0);
        insetLayout->addWidget(row);
        popoverLayout_->addWidget(inset);
    }
    if (state_.showsCreateHint()) {
        auto* hint = new QLabel(qs(state_.createHint()), popover_);
        hint->setObjectName("createHint");
        hint->setTextFormat(Qt::PlainText);
        hint->setContentsMargins(10, 8, 10, 8);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(Riderazi::muted().name()));
        FieldChip::setCaption(hint);
        popoverLayout_->addWidget(hint);
    }
    popover_->adjustSize();
    popover_->move(input_->mapToGlobal(QPoint(0, input_->height())));
    popover_->show();
}

} // namespace quillon::app
