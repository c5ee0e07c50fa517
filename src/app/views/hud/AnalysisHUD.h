#pragma once

#include "app/views/hud/HUDPanel.h"

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace quillon::app {

class LibraryViewModel;
struct LibraryState;

// The analysis capsule: floats at the top of its parent and shows the status line of a running
// similarity, quality or people pass, with a spinner while it works. Takes no clicks.
class AnalysisHUD : public HUDPanel {
    Q_OBJECT

public:
    struct Content {
        QString text;
        std::optional<std::string> symbol; // none: the spinner
        bool operator==(const Content&) const = default;
    };
    // Similarity first, then quality, then people; none when all are idle.
    static std::optional<Content> contentOf(const LibraryState& state);

    AnalysisHUD(LibraryViewModel& model, QWidget* parent);

    QString text() const;
    bool spinning() const;

private:
    void refresh();

    LibraryViewModel& model_;
    QLabel* symbol_;
    QProgressBar* spinner_;
    QLabel* text_;
};

} // namespace quillon::app
