#pragma once

#include <QObject>

#include <optional>

class QWidget;
class QWindow;

namespace quillon::app {

class LibraryViewModel;
struct RoutedKey;

// The one key router of the process: an application event filter that sees every key press before
// the widgets and the shortcuts, and turns it into playback, marking, rating and palette logging on the
// library model, swallowing the keys it acts on. Main thread.
class KeyRouter : public QObject {
    Q_OBJECT

public:
    // Keeps the router installed while `window` lives: the first window installs it, the last one to
    // go removes it. Every window shares the router of the first one's model.
    static void attach(QWidget& window, LibraryViewModel& model);
    static bool isInstalled();

    // The router's decision for one key press on `window`: true to swallow it.
    bool route(const RoutedKey& key, QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Lease;
    explicit KeyRouter(LibraryViewModel& model);

    LibraryViewModel& model_;
    // The decision taken on a key's shortcut override, reused when the same press arrives.
    struct Decided {
        unsigned long long timestamp = 0;
        int key = 0;
        int modifiers = 0;
        bool swallow = false;
    };
    std::optional<Decided> decided_;
};

} // namespace quillon::app
