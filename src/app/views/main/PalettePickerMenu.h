#pragma once

#include <QMenu>

namespace quillon::app {

class LibraryViewModel;

// The toolbar's palette picker: its title is the active palette's name; one item per palette (the active
// one checked) switches to it, then learning a palette from the clips on screen and editing palettes.
class PalettePickerMenu : public QMenu {
    Q_OBJECT

public:
    explicit PalettePickerMenu(LibraryViewModel& library, QWidget* parent = nullptr);

    // The name proposed for a palette learned from the clips on screen: the selected folder's name, else
    // "Learned Profile".
    QString proposedLearnName() const;

signals:
    // The user chose to learn a palette; the prompt proposes `name`.
    void learnRequested(const QString& name);
    // A window is to be opened ("log-selector": the palette editor).
    void openWindowRequested(const QString& windowID);

private:
    void rebuild();

    LibraryViewModel& library_;
    bool rebuildPending_ = false;
};

} // namespace quillon::app
