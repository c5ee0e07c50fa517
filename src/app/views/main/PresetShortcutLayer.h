#pragma once

class QWidget;

namespace quillon::app {

class LibraryViewModel;

// Invisible window shortcuts for the Ctrl chords the key router passes on: Ctrl+Right "Next clip"
// and Ctrl+Left "Previous clip".
struct PresetShortcutLayer {
    static void install(QWidget& window, LibraryViewModel& model);
};

} // namespace quillon::app
