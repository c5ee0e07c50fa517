#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace quillon::app {

class LibraryViewModel;
class NoticeCard;

// The two warning banners at the top of the main window's content: the recovery banner after a launch
// that followed an unclean exit, and the degraded-volume banner while a volume stops returning data.
// They follow the library model and keep no state of their own.
class MainWindowBanners : public QObject {
    Q_OBJECT
public:
    // The cards are children of `host`, which places them.
    MainWindowBanners(LibraryViewModel& library, QWidget* host);

    NoticeCard* recoveryBanner() const { return recovery_; }
    NoticeCard* volumeDegradedBanner() const { return degraded_; }
    // The root of the volume the degraded banner names; none while it is hidden.
    const std::optional<std::string>& shownVolumeRoot() const { return shownRoot_; }

    // "Startup disk" for "/", else the root's last path component.
    static QString volumeDisplayName(const std::string& rootPath);

signals:
    // A card appeared, disappeared or changed its text.
    void layoutNeeded();

private:
    void refresh();

    LibraryViewModel& library_;
    NoticeCard* recovery_ = nullptr;
    NoticeCard* degraded_ = nullptr;
    QLabel* degradedTitle_ = nullptr;
    QLabel* degradedExplanation_ = nullptr;
    std::optional<std::string> shownRoot_;
};

} // namespace quillon::app
