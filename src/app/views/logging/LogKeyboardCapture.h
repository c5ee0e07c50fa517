#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QKeyEvent;

namespace quillon::app {

class LogInputController;

// Takes the keyboard logging of a controller without a text field: while active it holds the focus
// when no text or date editor does, hands every key press to the controller (those it declines go on
// as usual) and tells it when the held modifiers change, so holding a code layer's modifiers opens a
// code entry and releasing them commits. Takes the focus again whenever its refocus token changes.
// Invisible; the host places it among its children.
class LogKeyboardCapture : public QWidget {
    Q_OBJECT

public:
    LogKeyboardCapture(QWidget* parent, LogInputController* controller, bool isActive);
    ~LogKeyboardCapture() override;

    void setController(LogInputController* controller);
    LogInputController* controller() const;
    void setActive(bool active);
    bool isActive() const { return isActive_; }
    // A token different from the last one takes the focus again (deferred) while active; the first
    // token always counts as a change.
    void setRefocusToken(const QVariant& token);

    // Takes the focus unless inactive, outside a window, already focused, or a text editor has it.
    void acquireFocusIfIdle();

    // Whether `widget` edits text (a line, text or date editor), so it keeps the focus.
    static bool editsText(const QWidget* widget);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the controller consumed the press.
    bool deliver(QKeyEvent* event);
    // A modifier key went down or up anywhere in the application.
    void modifiersChanged(QObject* watched, QKeyEvent* event);
    void scheduleFocus();

    QPointer<LogInputController> controller_;
    bool isActive_ = false;
    bool hasToken_ = false;
    QVariant lastToken_;
};

} // namespace quillon::app
