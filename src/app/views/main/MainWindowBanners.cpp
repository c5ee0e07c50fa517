#include "app/views/main/MainWindowBanners.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelNotices.h"
#include "app/views/main/NoticeCard.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace quillon::app {

namespace {

// Title over explanation; the card is as wide as the longer of the two.
std::pair<QLabel*, QLabel*> addTitleAndExplanation(NoticeCard& card, const QString& title, const QString& explanation) {
    card.content()->setSpacing(2);
    auto* titleLabel = NoticeCard::plainLabel(title, card.content()->parentWidget());
    titleLabel->setObjectName(QStringLiteral("bannerTitle"));
    NoticeCard::styleTitle(titleLabel);
    auto* explanationLabel = NoticeCard::plainLabel(explanation, card.content()->parentWidget());
    explanationLabel->setObjectName(QStringLiteral("bannerExplanation"));
    explanationLabel->setWordWrap(true);
    NoticeCard::styleCaption(explanationLabel);
    card.content()->addWidget(titleLabel);
    card.content()->addWidget(explanationLabel);
    return {titleLabel, explanationLabel};
}

int naturalWidth(const QLabel* title, const QLabel* explanation) {
    return std::max(title->fontMetrics().horizontalAdvance(title->text()),
                    explanation->fontMetrics().horizontalAdvance(explanation->text())) + 1;
}

} // namespace

MainWindowBanners::MainWindowBanners(LibraryViewModel& library, QWidget* host) : QObject(host), library_(library) {
    recovery_ = new NoticeCard({"exclamationmark.arrow.circlepath", NoticeCard::orange(), NoticeCard::withAlpha(NoticeCard::orange(), 0.35f)}, host);
    recovery_->setObjectName(QStringLiteral("recoveryBanner"));
    const auto [recoveryTitle, recoveryExplanation] = addTitleAndExplanation(
        *recovery_, QStringLiteral("Quillon quit unexpectedly last time"),
        QString::fromUtf8("Pinned locations weren't reopened automatically \u2014 pick a folder to continue. "
                          "Help \u25b8 Save Diagnostics Report\u2026 captures the context."));
    recovery_->setContentWidth(naturalWidth(recoveryTitle, recoveryExplanation));
    recovery_->dismissButton()->setToolTip(QStringLiteral("Dismiss"));
    connect(recovery_, &NoticeCard::dismissRequested, this, [this] {
        library_.assign(&LibraryState::showRecoveryBanner, false, LibraryViewModel::Property::showRecoveryBanner);
    });

    degraded_ = new NoticeCard({"externaldrive.badge.exclamationmark", NoticeCard::red(), NoticeCard::withAlpha(NoticeCard::red(), 0.35f)}, host);
    degraded_->setObjectName(QStringLiteral("volumeDegradedBanner"));
    std::tie(degradedTitle_, degradedExplanation_) = addTitleAndExplanation(
        *degraded_, QString(),
        QString::fromUtf8("Playback and derivatives from it will fail until it recovers \u2014 recent loads "
                          "failed or returned no bytes."));
    degraded_->dismissButton()->setToolTip(QStringLiteral("Dismiss (resets this volume's health tracking)"));
    connect(degraded_, &NoticeCard::dismissRequested, this, [this] {
        if (shownRoot_) library_.notices().dismissDegradedVolumeBanner(*shownRoot_);
    });

    connect(&library_, &LibraryViewModel::changed, this, [this](LibraryViewModel::Property property) {
        using P = LibraryViewModel::Property;
        if (property == P::showRecoveryBanner || property == P::volumeHealth) refresh();
    });
    refresh();
}

QString MainWindowBanners::volumeDisplayName(const std::string& rootPath) {
    if (rootPath == "/") return QStringLiteral("Startup disk");
    std::filesystem::path path(rootPath);
    if (!path.has_filename()) path = path.parent_path();
    return QString::fromStdString(path.filename().string());
}

void MainWindowBanners::refresh() {
    recovery_->setVisible(library_.state().showRecoveryBanner);

    shownRoot_ = library_.notices().degradedVolumeForBanner();
    if (shownRoot_) {
        degradedTitle_->setText(QString::fromUtf8("Volume \u201c") + volumeDisplayName(*shownRoot_) +
                                QString::fromUtf8("\u201d is not returning data"));
        degraded_->setContentWidth(naturalWidth(degradedTitle_, degradedExplanation_));
    }
    degraded_->setVisible(shownRoot_.has_value());
    emit layoutNeeded();
}

} // namespace quillon::app
