#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace quillon::app {

class LibraryViewModel;
class NoticeCard;

// The short-lived notices over the main window's content: the learned-palette toast, the subject-link
// notice, the drop notice and the palette-switch notice. Each shows exactly while its value is present
// and clears itself a fixed time after its identity (its text, or the palette-switch notice's id) first
// showed, unless it changed meanwhile.
class MainWindowNotices : public QObject {
    Q_OBJECT
public:
    // How long each notice stays, in milliseconds.
    struct Durations {
        int learnedToast = 6000;
        int subjectLink = 5000;
        int drop = 8000;
        int paletteSwitch = 7000;
    };

    // The cards are children of `host`, which places them.
    MainWindowNotices(LibraryViewModel& library, QWidget* host);

    void setDurations(Durations durations) { durations_ = durations; }

    // The learned-palette toast's text, a state of the main window rather than of the library.
    const std::optional<QString>& learnedToast() const { return learnedToast_; }
    void setLearnedToast(std::optional<QString> text);

    NoticeCard* learnedToastView() const { return learned_.card; }
    NoticeCard* subjectLinkNoticeView() const { return subjectLink_.card; }
    NoticeCard* dropNoticeView() const { return drop_.card; }
    NoticeCard* paletteSwitchNoticeView() const { return paletteSwitch_; }

signals:
    // A card appeared, disappeared or changed its text.
    void layoutNeeded();

private:
    // One text notice: its card, the value it shows, how it clears, and its timer with the text it
    // started for.
    struct TextNotice {
        NoticeCard* card = nullptr;
        std::function<std::optional<QString>()> read;
        std::function<void()> clear;
        int Durations::*duration = nullptr;
        int maxLines = 0;
        QTimer* timer = nullptr;
        std::optional<QString> timedFor;
    };

    void makeTextNotice(TextNotice& notice, const char* objectName, const char* symbol, QColor iconColour,
                        QColor accent, int width, int maxLines, QWidget* host);
    void refresh(TextNotice& notice);
    void refreshPaletteSwitch();

    LibraryViewModel& library_;
    Durations durations_;
    std::optional<QString> learnedToast_;
    TextNotice learned_;
    TextNotice subjectLink_;
    TextNotice drop_;
    NoticeCard* paletteSwitch_ = nullptr;
    QLabel* paletteTitle_ = nullptr;
    QLabel* paletteExplanation_ = nullptr;
    QTimer paletteTimer_;
    std::optional<std::string> paletteTimedFor_; // the notice id's text

};

} // namespace quillon::app
