#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <string_view>

class QBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace quillon::app {

// The one look of the main window's banners and notices: a leading icon, the content, and a dismiss
// button in a translucent rounded card with an accent border and a soft shadow. The card floats over
// the window's content; its owner places it.
class NoticeCard : public QFrame {
    Q_OBJECT
public:
    struct Look {
        std::string_view symbol;
        QColor iconColour;
        QColor accent; // the border colour, its alpha the border opacity
        bool alignTop = false; // items aligned to the top instead of centred
    };

    NoticeCard(const Look& look, QWidget* parent);

    // Where the card's content goes, between the icon and the dismiss button.
    QBoxLayout* content() const { return content_; }
    QToolButton* dismissButton() const { return dismiss_; }
    // The widest the content gets; the card gives it that width when the window offers as much.
    void setContentWidth(int width) { contentWidth_ = width; }
    // Sizes the card for `available` points of width (the content shrinks, never below 0).
    void fitTo(int available);
    // Shows `text` verbatim as the whole content, cut after `maxLines` lines (0: never cut).
    void setMessage(const QString& text, int maxLines);
    QString message() const { return message_; }

    // A plain-text label for outside text: never read as rich text.
    static QLabel* plainLabel(const QString& text, QWidget* parent);
    // The platform's warning colours, and a colour at an opacity (for accents).
    static QColor orange() { return QColor(255, 149, 0); }
    static QColor red() { return QColor(255, 59, 48); }
    static QColor withAlpha(QColor colour, float alpha) {
        colour.setAlphaF(alpha);
        return colour;
    }
    // The title line of a card (semibold) and its smaller secondary line.
    static void styleTitle(QLabel* label);
    static void styleCaption(QLabel* label);
    // `text` cut after `lines` lines of `width` points in `font`, the last line ending in "…".
    static QString elidedToLines(const QString& text, const QFont& font, int width, int lines);

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent_;
    QBoxLayout* content_ = nullptr;
    QWidget* contentArea_ = nullptr;
    QToolButton* dismiss_ = nullptr;
    int contentWidth_ = 420;
    QLabel* messageLabel_ = nullptr;
    QString message_;
    int maxLines_ = 0;
};

} // namespace quillon::app
