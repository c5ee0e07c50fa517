#pragma once

#include "app/library/LibraryViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>

#include <QDialog>
#include <QMessageBox>

namespace quillon::core {
struct LogSelectorProfile;
}

namespace quillon::app {

class MainWindowNotices;

// The main window's confirmations, prompts and sheets, each window-modal on the main window. A sheet
// asked for through a library-model request opens while the request holds a value and closing it by any
// path clears that request, but only while it still holds the value the sheet showed; the window never
// sets a request, only clears it. The learn prompt is the window's own state. Main thread.
class MainWindowSheets : public QObject {
    Q_OBJECT
public:
    // The sheets asked for through a request of the library model, in the order they are attached.
    enum class Sheet {
        duplicateSetup,
        logFormatGate,
        projectBrief,
        smartBinEditor,
        storyboard,
        subjectReview,
        findSubjects,
        projectGate,
    };
    static constexpr std::size_t kSheetCount = 8;

    // The dialogs are window-modal on `host`'s window; the learned-palette toast goes to `notices`.
    MainWindowSheets(LibraryViewModel& library, MainWindowNotices& notices, QWidget* host);
    ~MainWindowSheets() override;

    // The learn prompt: proposes `name` and shows the prompt.
    void promptLearn(const QString& name);
    bool showLearnPrompt() const { return showLearnPrompt_; }
    const QString& learnName() const { return learnName_; }

    // What is on screen (null when closed).
    QMessageBox* resetDialog() const { return resetDialog_; }
    QDialog* learnDialog() const { return learnDialog_; }
    QDialog* sheet(Sheet which) const { return sheets_[static_cast<std::size_t>(which)].dialog; }

    // "Reset AI & log metadata on N clip(s)?"
    static QString resetTitle(std::size_t count);
    static QString resetMessage();
    static QString learnTitle();
    static QString learnMessage(std::size_t shownClips);
    // "Learned “name” — F fields, S subjects. It's now active.": the palette's fields and the rows of its
    // first lookup table.
    static QString learnedToastText(const core::LogSelectorProfile& palette);

private:
    using Property = LibraryViewModel::Property;

    struct SheetSlot {
        Property property;
        // The request holds a value.
        std::function<bool()> requested;
        // Opens the dialog for the current value; the dialog remembers that value.
        std::function<QDialog*()> open;
        // The request still holds the value the dialog showed.
        std::function<bool()> stillShown;
        QPointer<QDialog> dialog;
    };
    template <class T>
    void bindSheet(Sheet which, T LibraryState::*member, Property property,
                   std::function<QDialog*(const T&)> build);

    void onChanged(Property property);
    void refreshReset();
    void finishReset(const std::vector<core::AssetID>& shown);
    void refreshSheet(SheetSlot& slot);
    void finishLearn(bool learn);

    // A titled window-modal dialog holding `content`, optionally on the theme's scrim, with a close
    // button unless `buttons` is false (the content brings its own).
    QDialog* makeSheet(const char* objectName, const QString& title, QWidget* content, bool onScrim, bool closeButton);
    QDialog* logFormatGateSheet(const LogFormatGatePrompt& prompt);
    QDialog* projectGateSheet(const ProjectGatePrompt& prompt);

    LibraryViewModel& library_;
    MainWindowNotices& notices_;
    QWidget* host_;
    QPointer<QMessageBox> resetDialog_;
    std::vector<core::AssetID> resetShown_;
    QPointer<QDialog> learnDialog_;
    bool showLearnPrompt_ = false;
    QString learnName_;
    std::array<SheetSlot, kSheetCount> sheets_;
};

} // namespace quillon::app
