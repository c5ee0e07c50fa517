#pragma once

#include <QWidget>

#include <string>
#include <string_view>

namespace quillon::app {

// The card of every fixed keyboard shortcut, grouped and ordered as the catalogue lists them; the whole
// content of the "Keyboard Shortcuts" window. Read-only: it renders the static catalogue once.
class KeyboardShortcutsPanel : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardShortcutsPanel(QWidget* parent = nullptr);

    static constexpr const char* kWindowIdentifier = "keyboard-shortcuts";
    static constexpr const char* kTitle = "Keyboard Shortcuts";
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 500;
    static constexpr int kKeyCapWidth = 78;

    // The group heading's symbol; groups without their own use "keyboard".
    static std::string_view symbol(std::string_view group);
};

} // namespace quillon::app
