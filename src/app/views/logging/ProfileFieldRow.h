#pragma once

#include "app/views/logging/FieldSuggestionArea.h"
#include "app/views/logging/SubjectAddField.h"
#include "core/palette/FieldDef.h"
#include "index/suggest/LogSuggestion.h"
#include "index/tables/logging/FieldValue.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QToolButton;

namespace quillon::app {

class FieldControl;

// One palette field for the clip being logged: its label, the control of its kind, the pending AI
// suggestion and a prompt for a visual example. The row owns no library data: every change leaves
// through its callbacks, a value only through `onWrite`. With `onAddOption` the option kinds end their
// chips with a button that adds a new option to the palette after a confirmation.
class ProfileFieldRow : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        core::FieldDef def;
        index::FieldValue value;
        std::function<void(const index::FieldValue&)> onWrite;
        std::optional<index::LogSuggestion> suggestion;
        bool isReviewFocused = false;
        std::function<void()> onAccept;
        std::function<void()> onReject;
        std::function<void(const std::string&)> onAcceptEdited;
        SubjectAddField::Suggest subjectSuggest;
        std::optional<std::string> examplePromptName;
        std::function<void()> onExampleMarquee;
        std::function<void()> onExampleSkip;
        std::optional<std::set<std::string>> confirmedSubjectNames;
        std::function<void(const std::string&)> onSubjectUnlink;
        std::function<void(const std::string&)> onAcceptOne;
        std::function<void(const std::string&)> onRejectOne;
        std::optional<std::vector<std::string>> subjectDisplayOrder;
        std::function<void(const std::string&)> onAddOption;
        std::string paletteNameForAddOption;
    };

    ProfileFieldRow(QWidget* parent, Inputs inputs);
    ~ProfileFieldRow() override;

    // Updates from the container; none of them writes.
    void setValue(const index::FieldValue& value);
    void setSuggestion(const std::optional<index::LogSuggestion>& suggestion);
    void setReviewFocused(bool focused);
    void setExamplePromptName(const std::optional<std::string>& name);

    const core::FieldDef& def() const { return inputs_.def; }
    FieldControl* control() const { return control_; }
    // The add-option confirmation while it is shown.
    QMessageBox* pendingConfirmation() const { return confirmation_; }
    const std::optional<std::string>& pendingNewOption() const { return pendingNewOption_; }
    bool addingOption() const { return addingOption_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeAddOptionChip();
    void setAddingOption(bool adding);
    void submitAddOption();
    void confirm(const std::string& option);
    void commitNewOption(const std::string& option);
    void commitExisting(const std::string& option);
    QFrame* makeExamplePrompt(const std::string& name);
    void write(const index::FieldValue& value) const;

    Inputs inputs_;
    FieldControl* control_ = nullptr;
    FieldSuggestionArea* suggestionArea_ = nullptr;
    QFrame* examplePrompt_ = nullptr;
    QToolButton* addOptionButton_ = nullptr;
    QLineEdit* addOptionField_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
    bool addingOption_ = false;
    std::optional<std::string> pendingNewOption_;
};

} // namespace quillon::app
