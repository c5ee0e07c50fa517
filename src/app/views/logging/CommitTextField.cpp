#include "app/views/logging/CommitTextField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon::app {

CommitTextField::CommitTextField(QWidget* parent, const QString& placeholder, bool multiline,
                                 std::function<void(const QString&)> onCommit)
    : QWidget(parent), onCommit_(std::move(onCommit)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (multiline) {
        multi_ = new QPlainTextEdit(this);
        multi_->setPlaceholderText(placeholder);
        multi_->setTabChangesFocus(true);
        multi_->installEventFilter(this);
        connect(multi_, &QPlainTextEdit::textChanged, this, &CommitTextField::fitLines);
        layout->addWidget(multi_);
        fitLines();
    } else {
        line_ = new QLineEdit(this);
        line_->setPlaceholderText(placeholder);
        line_->installEventFilter(this);
        connect(line_, &QLineEdit::returnPressed, this, &CommitTextField::commit);
        layout->addWidget(line_);
    }
    setFocusProxy(editor());
}

QWidget* CommitTextField::editor() const {
    return multi_ ? static_cast<QWidget*>(multi_) : static_cast<QWidget*>(line_);
}

QString CommitTextField::draft() const {
    return multi_ ? multi_->toPlainText() : line_->text();
}

void CommitTextField::setValue(const QString& value) {
    value_ = value;
    const QSignalBlocker blocker(editor());
    if (multi_)
        multi_->setPlainText(value);
    else
        line_->setText(value);
    fitLines();
}

void CommitTextField::commit() {
    if (onCommit_) onCommit_(draft());
}

bool CommitTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor()) {
        if (event->type() == QEvent::FocusOut && draft() != value_) commit();
        if (multi_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (isReturn && (key->modifiers() & Qt::ShiftModifier)) {
                multi_->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (isReturn) {
                commit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommitTextField::fitLines() {
    if (!multi_) return;
    const int blocks = multi_->document()->blockCount();
    const int lines = std::clamp(blocks, 1, 8);
    multi_->setVerticalScrollBarPolicy(blocks > 8 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(multi_->font());
    const int frame = 2 * multi_->frameWidth() + static_cast<int>(2 * multi_->document()->documentMargin());
    multi_->setFixedHeight(lines * metrics.lineSpacing() + frame + 2);
}

} // namespace quillon::app
