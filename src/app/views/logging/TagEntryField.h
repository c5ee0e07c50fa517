#pragma once

#include "app/views/logging/TagEntryState.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace quillon::index {
class TagVocabulary;
}

namespace quillon::app {

class FlowLayout;

// The one-line field of the tag entry: Return, Tab, Up, Down and Escape go to its handlers and the
// field keeps the focus.
class TagInputControl : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onSubmit, onTab, onEscape, onFocusLost;
    std::function<void(int)> onArrow;

protected:
    bool event(QEvent* event) override;
};

// A clip's tags as removable chips and a field that completes from the tag vocabulary: a list of ranked
// suggestions opens under the field without taking the focus; Return, Tab, a click, or a typed "," or
// ";" commits a tag through `onCommit`. The host owns the tags and passes them back with setAppliedTags.
class TagEntryField : public QWidget {
    Q_OBJECT
public:
    TagEntryField(QWidget* parent, const index::TagVocabulary& vocabulary, std::function<void(const QString&)> onCommit,
                  std::function<void(const QString&)> onRemove);
    ~TagEntryField() override;

    void setAppliedTags(const QStringList& tags);
    TagInputControl* input() const { return input_; }
    // The suggestion list window (shown while the popover is up).
    QFrame* popover() const { return popover_; }
    const TagEntryState& state() const { return state_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void textEdited(const QString& text);
    void refresh(const QString& text);
    void commit(const std::optional<std::string>& tag);
    void syncInput();
    void showPopover();

    const index::TagVocabulary& vocabulary_;
    std::function<void(const QString&)> onCommit_, onRemove_;
    TagEntryState state_;
    QStringList applied_;
    QWidget* chips_ = nullptr;
    FlowLayout* chipsLayout_ = nullptr;
    TagInputControl* input_ = nullptr;
    QFrame* popover_ = nullptr;
    QVBoxLayout* popoverLayout_ = nullptr;
};

} // namespace quillon::app
