#include "app/views/logging/LogKeyboardCapture.h"

#include "app/library/LogInputController.h"
#include "app/views/main/RoutedKey.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace quillon::app {

namespace {

// The modifier a modifier key holds; none for other keys.
Qt::KeyboardModifier modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

// The layer of the held modifiers.
core::ModifierLayer layerOf(Qt::KeyboardModifiers mods) {
    return RoutedKey::layerOf(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                              mods.testFlag(Qt::AltModifier), mods.testFlag(Qt::MetaModifier));
}

} // namespace

LogKeyboardCapture::LogKeyboardCapture(QWidget* parent, LogInputController* controller, bool isActive)
    : QWidget(parent), controller_(controller) {
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFixedSize(0, 0);
    setActive(isActive);
    qApp->installEventFilter(this);
}

LogKeyboardCapture::~LogKeyboardCapture() {
    qApp->removeEventFilter(this);
}

LogInputController* LogKeyboardCapture::controller() const {
    return controller_;
}

void LogKeyboardCapture::setController(LogInputController* controller) {
    controller_ = controller;
}

void LogKeyboardCapture::setActive(bool active) {
    isActive_ = active;
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

void LogKeyboardCapture::setRefocusToken(const QVariant& token) {
    const bool changed = !hasToken_ || lastToken_ != token;
    hasToken_ = true;
    lastToken_ = token;
    if (isActive_ && changed) scheduleFocus();
}

void LogKeyboardCapture::scheduleFocus() {
    QTimer::singleShot(0, this, [this] { acquireFocusIfIdle(); });
}

bool LogKeyboardCapture::editsText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

void LogKeyboardCapture::acquireFocusIfIdle() {
    if (!isActive_ || !window() || window() == this) return;
    const QWidget* focused = window()->focusWidget();
    if (focused == this || (focused && editsText(focused))) return;
    setFocus(Qt::OtherFocusReason);
}

bool LogKeyboardCapture::deliver(QKeyEvent* event) {
    if (!isActive_ || !controller_ || modifierOfKey(event->key()) != Qt::NoModifier) return false;
    const auto key = RoutedKey::from(*event);
    return controller_->handleKey(key.qtKey,
                                  LogInputController::keyEvent(key.qtKey, key.charactersIgnoringModifiers,
                                                               event->modifiers().testFlag(Qt::KeypadModifier)),
                                  key.layer);
}

bool LogKeyboardCapture::event(QEvent* event) {
    // Tab and Backtab reach the controller before they move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && deliver(key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void LogKeyboardCapture::keyPressEvent(QKeyEvent* event) {
    if (deliver(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LogKeyboardCapture::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && modifierOfKey(key->key()) != Qt::NoModifier) modifiersChanged(watched, key);
    }
    return QWidget::eventFilter(watched, event);
}

void LogKeyboardCapture::modifiersChanged(QObject* watched, QKeyEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    // A key event goes to the focus widget and then to its parents: act on the first delivery only.
    const QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    if (!target || target != receiver) return;
    if (!isActive_ || !controller_ || target->window() != window() || !window()->isActiveWindow()) return;
    if (const QWidget* focused = window()->focusWidget(); focused && editsText(focused)) return;
    auto mods = event->modifiers();
    const auto own = modifierOfKey(event->key());
    mods.setFlag(own, event->type() == QEvent::KeyPress);
    controller_->handleFlagsChanged(layerOf(mods));
    acquireFocusIfIdle();
}

} // namespace quillon::app
