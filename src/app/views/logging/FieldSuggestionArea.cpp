#include "app/views/logging/FieldSuggestionArea.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/FieldSuggestionValues.h"
#include "app/views/logging/FlowLayout.h"
#include "app/views/logging/SubjectFieldValues.h"
#include "core/palette/ShortcutText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Three 4-point circles; the first `level` filled with the accent colour.
class ConfidencePips : public QWidget {
public:
    ConfidencePips(QWidget* parent, double confidence) : QWidget(parent), level_(FieldSuggestionValues::confidenceLevel(confidence)) {
        setObjectName("confidencePips");
        setProperty("level", level_);
        setToolTip(QStringLiteral("AI confidence"));
        setFixedSize(15, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor off = Riderazi::muted();
        off.setAlphaF(0.3f);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(i < level_ ? Riderazi::flare() : off);
            painter.drawEllipse(QRectF(i * 5.5, 1, 4, 4));
        }
    }

private:
    int level_;
};

QToolButton* symbol(QWidget* parent, const char* name, std::string_view symbol, const QString& help, std::function<void()> run) {
    return FieldChip::symbolButton(parent, name, symbol, help, std::move(run));
}

QLabel* sparkles(QWidget* parent, int top) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::icon("sparkles").pixmap(10, 10));
    label->setContentsMargins(0, top, 0, 0);
    return label;
}

} // namespace

FieldSuggestionArea::FieldSuggestionArea(QWidget* parent, std::string label, core::FieldKind kind, Callbacks callbacks,
                                         std::optional<std::vector<std::string>> subjectDisplayOrder)
    : QFrame(parent), label_(std::move(label)), kind_(kind), callbacks_(std::move(callbacks)),
      displayOrder_(std::move(subjectDisplayOrder)) {
    setObjectName("suggestionArea");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    paintFrame();
}

void FieldSuggestionArea::setSuggestion(const index::LogSuggestion& suggestion) {
    suggestion_ = suggestion;
    rebuild();
}

void FieldSuggestionArea::setReviewFocused(bool focused) {
    reviewFocused_ = focused;
    paintFrame();
}

void FieldSuggestionArea::paintFrame() {
    setProperty("reviewFocused", reviewFocused_);
    setStyleSheet(QStringLiteral("#suggestionArea { background: %1; border: %2px solid %3; border-radius: 6px; }")
                      .arg(FieldChip::rgba(Riderazi::flare(), 0.12))
                      .arg(reviewFocused_ ? 2 : 1)
                      .arg(FieldChip::rgba(Riderazi::flare(), reviewFocused_ ? 0.9 : 0.25)));
}

void FieldSuggestionArea::rebuild() {
    FieldChip::discard(content_);
    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->setAlignment(Qt::AlignTop);
    const bool perValue = callbacks_.onAcceptOne && callbacks_.onRejectOne;
    if (FieldSuggestionValues::usesChips(suggestion_.value, perValue))
        buildChips(row, *suggestion_.value.listValues());
    else
        buildWhole(row);
    layout()->addWidget(content_);
}

void FieldSuggestionArea::buildChips(QHBoxLayout* row, const std::vector<std::string>& names) {
    setAccessibleName(qs(FieldSuggestionValues::chipsAccessibleLabel(label_, names)));
    const bool subject = kind_ == core::FieldKind::subject;
    std::vector<std::string> ordered = names;
    if (subject && displayOrder_) ordered = SubjectFieldValues::applyDisplayOrder(ordered, *displayOrder_);
    const auto shown = subject ? SubjectFieldValues::shown(ordered, chipsExpanded_) : SubjectFieldValues::Shown{ordered, 0};

    row->addWidget(sparkles(content_, 3), 0, Qt::AlignTop);
    auto* flowLayout = FlowLayout::inNewWidget(content_, 4);
    QWidget* flow = flowLayout->parentWidget();
    for (const std::string& value : shown.names) {
        auto* chip = FieldChip::withActions(
            flow, qs(value), Riderazi::flare(), 0.18,
            {{"checkmark", "Accept \u201C" + qs(value) + "\u201D", "acceptOne", [this, value] { callbacks_.onAcceptOne(value); }},
             {"xmark", "Reject \u201C" + qs(value) + "\u201D", "rejectOne", [this, value] { callbacks_.onRejectOne(value); }}},
            true);
        chip->setProperty("value", qs(value));
        flowLayout->addWidget(chip);
    }
    if (shown.hidden > 0) {
        const QString count = QString::number(shown.hidden);
        flowLayout->addWidget(FieldChip::textButton(flow, "showMore", "+" + count + " more", Riderazi::flare(), 0.08,
                                                    "Show " + count + " more", [this] {
                                                        chipsExpanded_ = true;
                                                        rebuild();
                                                    }));
    } else if (subject && SubjectFieldValues::showsLess(ordered.size(), chipsExpanded_)) {
        flowLayout->addWidget(FieldChip::textButton(flow, "showLess", QStringLiteral("Show less"), Riderazi::muted(), 0, {}, [this] {
            chipsExpanded_ = false;
            rebuild();
        }));
    }
    row->addWidget(flow, 1);
    auto* pips = new ConfidencePips(content_, suggestion_.confidence);
    pips->setContentsMargins(0, 3, 0, 0);
    row->addWidget(pips, 0, Qt::AlignTop);
}

void FieldSuggestionArea::buildWhole(QHBoxLayout* row) {
    const std::string text = FieldSuggestionValues::suggestionText(suggestion_.value);
    setAccessibleName(qs(FieldSuggestionValues::wholeAccessibleLabel(label_, suggestion_.value)));
    row->addWidget(sparkles(content_, 1), 0, Qt::AlignTop);
    if (draft_) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* editor = new QPlainTextEdit(qs(*draft_), content_);
        editor->setObjectName("descriptionEditor");
        editor->setPlaceholderText(QStringLiteral("AI description"));
        FieldChip::setCaption(editor);
        const int line = editor->fontMetrics().lineSpacing();
        editor->setMinimumHeight(3 * line + 12);
        editor->setMaximumHeight(12 * line + 12);
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] { draft_ = editor->toPlainText().toStdString(); });
        column->addWidget(editor);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content_);
        cancel->setObjectName("cancelEdit");
        cancel->setFlat(true);
        cancel->setToolTip(QStringLiteral("Discard your edits and leave the suggestion pending"));
        connect(cancel, &QPushButton::clicked, this, [this] {
            draft_.reset();
            rebuild();
        });
        auto* save = new QPushButton(QStringLiteral("Save && Confirm"), content_);
        save->setObjectName("saveConfirm");
        save->setToolTip(QStringLiteral("Confirm this description as edited"));
        connect(save, &QPushButton::clicked, this, [this] {
            const std::string edited = draft_.value_or(std::string());
            draft_.reset();
            rebuild();
            if (callbacks_.onAcceptEdited) callbacks_.onAcceptEdited(edited);
        });
        FieldChip::setCaption(cancel, 0.8);
        FieldChip::setCaption(save, 0.8);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        row->addLayout(column, 1);
        return;
    }
    auto* label = new QLabel(qs(text), content_);
    label->setObjectName("suggestionText");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    row->addWidget(label, 1);
    auto* pips = new ConfidencePips(content_, suggestion_.confidence);
    row->addWidget(pips, 0, Qt::AlignTop);
    row->addSpacing(4);
    if (callbacks_.onAcceptEdited && kind_ == core::FieldKind::aiDescription)
        row->addWidget(symbol(content_, "editDescription", "pencil", QStringLiteral("Edit this description before confirming it"),
                              [this, text] {
                                  draft_ = text;
                                  rebuild();
                              }));
    row->addWidget(symbol(content_, "acceptSuggestion", "return", qs(core::shortcutText("Accept suggestion (\u23CE)")), [this] {
        if (callbacks_.onAccept) callbacks_.onAccept();
    }));
    row->addWidget(symbol(content_, "rejectSuggestion", "delete.left", qs(core::shortcutText("Reject suggestion (\u232B)")), [this] {
        if (callbacks_.onReject) callbacks_.onReject();
    }));
}

} // namespace quillon::app
