#include "app/views/main/RoutedKey.h"

#include "app/library/LogInputController.h"
#include "index/logging/LogKeyEngine.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace quillon::app {

namespace {

// The Qt keys that have a classic key code.
constexpr std::array<std::pair<int, int>, 5> kKeyCodes{{
    {Qt::Key_Tab, RoutedKey::tabCode},
    {Qt::Key_Backtab, RoutedKey::tabCode},
    {Qt::Key_Space, RoutedKey::spaceCode},
    {Qt::Key_Escape, RoutedKey::escapeCode},
    {Qt::Key_End, RoutedKey::endCode},
}};

int keyCodeOf(int qtKey) {
    for (const auto& [key, code] : kKeyCodes)
        if (key == qtKey) return code;
    return -1;
}

// The text of the key without Ctrl, Alt and Meta: the event's text when none is held, else the
// printable character of the key (upper case only with Shift).
std::string textIgnoringCommandModifiers(const QKeyEvent& event, bool commandHeld, bool shift) {
    if (!commandHeld) return event.text().toStdString();
    const int key = event.key();
    if (key < 0x20 || key > 0x7e) return {};
    const QChar c(key);
    return QString(shift ? c.toUpper() : c.toLower()).toStdString();
}

} // namespace

core::ModifierLayer RoutedKey::layerOf(bool shift, bool command, bool option, bool control) {
    if (command) return shift ? core::ModifierLayer::commandShift : core::ModifierLayer::command;
    if (option) return core::ModifierLayer::option;
    if (control) return core::ModifierLayer::control;
    return shift ? core::ModifierLayer::shift : core::ModifierLayer::base;
}

RoutedKey RoutedKey::from(const QKeyEvent& event) {
    RoutedKey key;
    const auto mods = event.modifiers();
    key.qtKey = event.key();
    key.keyCode = keyCodeOf(event.key());
    key.shift = mods.testFlag(Qt::ShiftModifier);
    key.command = mods.testFlag(Qt::ControlModifier);
    key.option = mods.testFlag(Qt::AltModifier);
    key.control = mods.testFlag(Qt::MetaModifier);
    key.characters = event.text().toStdString();
    key.charactersIgnoringModifiers =
        textIgnoringCommandModifiers(event, key.command || key.option || key.control, key.shift);
    key.layer = layerOf(key.shift, key.command, key.option, key.control);
    key.token = index::LogKeyEngine::bindingToken(
        LogInputController::keyEvent(event.key(), key.charactersIgnoringModifiers, mods.testFlag(Qt::KeypadModifier)));
    return key;
}

} // namespace quillon::app
