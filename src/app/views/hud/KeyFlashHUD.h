#pragma once

#include "app/library/KeyFlash.h"
#include "app/views/hud/HUDPanel.h"

#include <QColor>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace quillon::app {

class LibraryViewModel;

// The key flash panel: floats at the bottom of its parent, shows the library model's key flash and
// clears it when its time is over. Takes no clicks.
class KeyFlashHUD : public HUDPanel {
    Q_OBJECT

public:
    // What one flash shows.
    struct Look {
        std::string symbol;
        std::optional<QColor> symbolColor; // default colour when absent
        QString text;
        QString hint;            // a second, smaller line part (segment in-point)
        bool secondary = false;  // the text in the secondary colour
        bool emphasised = false; // semibold in cream
        bool flareBorder = false;
        int durationMs = 1100;
    };
    static Look lookOf(const KeyFlash& flash);

    KeyFlashHUD(LibraryViewModel& model, QWidget* parent);

    // The sequence number of the flash shown; none while hidden.
    std::optional<std::int64_t> shownSeq() const { return shownSeq_; }
    QString text() const;

private:
    void refresh();

    LibraryViewModel& model_;
    QLabel* symbol_;
    QLabel* text_;
    QLabel* hint_;
    QTimer lifetime_;
    std::optional<std::int64_t> shownSeq_;
};

} // namespace quillon::app
