#include "app/views/main/MainWindowNotices.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelNotices.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/main/NoticeCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

MainWindowNotices::MainWindowNotices(LibraryViewModel& library, QWidget* host) : QObject(host), library_(library) {
    learned_.read = [this] { return learnedToast_; };
    learned_.clear = [this] { setLearnedToast(std::nullopt); };
    learned_.duration = &Durations::learnedToast;
    makeTextNotice(learned_, "learnedToastView", "wand.and.stars", Riderazi::flare(), NoticeCard::withAlpha(Riderazi::flare(), 0.35f),
                   420, 2, host);

    subjectLink_.read = [this] { return toQString(library_.state().subjectLinkNotice); };
    subjectLink_.clear = [this] {
        library_.assign(&LibraryState::subjectLinkNotice, std::optional<std::string>(), Property::subjectLinkNotice);
    };
    subjectLink_.duration = &Durations::subjectLink;
    makeTextNotice(subjectLink_, "subjectLinkNoticeView", "person.crop.rectangle.badge.plus", Riderazi::flare(),
                   NoticeCard::withAlpha(Riderazi::flare(), 0.35f), 420, 2, host);

    drop_.read = [this] { return toQString(library_.state().dropNotice); };
    drop_.clear = [this] { library_.assign(&LibraryState::dropNotice, std::optional<std::string>(), Property::dropNotice); };
    drop_.duration = &Durations::drop;
    makeTextNotice(drop_, "dropNoticeView", "exclamationmark.triangle.fill", NoticeCard::orange(), NoticeCard::withAlpha(NoticeCard::orange(), 0.45f), 460, 3,
                   host);

    paletteSwitch_ = new NoticeCard({"exclamationmark.triangle.fill", NoticeCard::orange(), NoticeCard::withAlpha(NoticeCard::orange(), 0.35f), true}, host);
    paletteSwitch_->setObjectName(QStringLiteral("paletteSwitchNoticeView"));
    paletteSwitch_->setContentWidth(300);
    paletteSwitch_->content()->setSpacing(4);
    QWidget* area = paletteSwitch_->content()->parentWidget();
    paletteTitle_ = NoticeCard::plainLabel(QString(), area);
    paletteTitle_->setObjectName(QStringLiteral("paletteSwitchTitle"));
    paletteTitle_->setWordWrap(true);
    NoticeCard::styleTitle(paletteTitle_);
    paletteExplanation_ = NoticeCard::plainLabel(QString(), area);
    paletteExplanation_->setObjectName(QStringLiteral("paletteSwitchExplanation"));
    paletteExplanation_->setWordWrap(true);
    NoticeCard::styleCaption(paletteExplanation_);
    auto* back = new QToolButton(area);
    back->setObjectName(QStringLiteral("backToProjectPalette"));
    back->setAutoRaise(true);
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setIcon(SymbolIcons::icon("arrow.uturn.backward"));
    back->setText(QStringLiteral("Back to project palette"));
    QFont backFont = back->font();
    backFont.setPointSizeF(backFont.pointSizeF() * 0.85);
    backFont.setWeight(QFont::Medium);
    back->setFont(backFont);
    QPalette backPalette = back->palette();
    backPalette.setColor(QPalette::ButtonText, Riderazi::flare());
    back->setPalette(backPalette);
    paletteSwitch_->content()->addWidget(paletteTitle_);
    paletteSwitch_->content()->addWidget(paletteExplanation_);
    paletteSwitch_->content()->addWidget(back, 0, Qt::AlignLeft);
    paletteSwitch_->dismissButton()->setToolTip(QStringLiteral("Dismiss"));
    connect(paletteSwitch_, &NoticeCard::dismissRequested, this, [this] {
        library_.assign(&LibraryState::paletteSwitchNotice, std::optional<PaletteSwitchNotice>(),
                        Property::paletteSwitchNotice);
    });
    connect(back, &QToolButton::clicked, this, [this] { library_.notices().returnToProjectPalette(); });
    paletteTimer_.setSingleShot(true);
    paletteTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paletteTimer_, &QTimer::timeout, this, [this] {
        const auto& current = library_.state().paletteSwitchNotice;
        if (current && current->id.toString() == paletteTimedFor_)
            library_.assign(&LibraryState::paletteSwitchNotice, std::optional<PaletteSwitchNotice>(),
                            Property::paletteSwitchNotice);
    });

    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::subjectLinkNotice) refresh(subjectLink_);
        if (property == Property::dropNotice) refresh(drop_);
        if (property == Property::paletteSwitchNotice) refreshPaletteSwitch();
    });
    refresh(learned_);
    refresh(subjectLink_);
    refresh(drop_);
    refreshPaletteSwitch();
}

void MainWindowNotices::makeTextNotice(TextNotice& notice, const char* objectName, const char* symbol,
                                       QColor iconColour, QColor accent, int width, int maxLines, QWidget* host) {
    notice.card = new NoticeCard({symbol, iconColour, accent}, host);
    notice.card->setObjectName(QString::fromLatin1(objectName));
    notice.card->setContentWidth(width);
    notice.maxLines = maxLines;
    notice.timer = new QTimer(this);
    notice.timer->setSingleShot(true);
    notice.timer->setTimerType(Qt::PreciseTimer);
    connect(notice.card, &NoticeCard::dismissRequested, this, [&notice] { notice.clear(); });
    connect(notice.timer, &QTimer::timeout, this, [&notice] {
        const auto current = notice.read();
        if (current && current == notice.timedFor) notice.clear();
    });
}

void MainWindowNotices::setLearnedToast(std::optional<QString> text) {
    if (learnedToast_ == text) return;
    learnedToast_ = std::move(text);
    refresh(learned_);
}

void MainWindowNotices::refresh(TextNotice& notice) {
    const auto value = notice.read();
    if (!value) {
        // The card leaves the screen and its timer with it.
        notice.timer->stop();
        notice.timedFor.reset();
        notice.card->hide();
        emit layoutNeeded();
        return;
    }
    if (notice.timedFor != value) {
        notice.timedFor = value;
        notice.timer->start(durations_.*notice.duration);
    }
    notice.card->setMessage(*value, notice.maxLines);
    notice.card->show();
    emit layoutNeeded();
}

void MainWindowNotices::refreshPaletteSwitch() {
    const auto& notice = library_.state().paletteSwitchNotice;
    if (!notice) {
        paletteTimer_.stop();
        paletteTimedFor_.reset();
        paletteSwitch_->hide();
        emit layoutNeeded();
        return;
    }
    if (paletteTimedFor_ != notice->id.toString()) {
        paletteTimedFor_ = notice->id.toString();
        paletteTimer_.start(durations_.paletteSwitch);
    }
    const QString project = QString::fromStdString(notice->projectName);
    paletteTitle_->setText(QString::fromUtf8("Still logging with \u201c") + project + QString::fromUtf8("\u201d's palette"));
    paletteExplanation_->setText(QString::fromUtf8("\u201c") + project + QString::fromUtf8("\u201d uses its own palette \u201c") +
                                 QString::fromStdString(notice->paletteName) +
                                 QString::fromUtf8("\u201d, so the profile you just picked won't drive logging here."));
    paletteSwitch_->show();
    emit layoutNeeded();
}

} // namespace quillon::app
