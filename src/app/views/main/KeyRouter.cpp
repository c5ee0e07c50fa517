#include "app/views/main/KeyRouter.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/PaletteCapture.h"
#include "app/library/PlayerControl.h"
#include "app/shell/SearchFieldFocusArming.h"
#include "app/views/main/RoutedKey.h"
#include "core/palette/PaletteKeyGate.h"
#include "core/timeline/MarkerInteraction.h"
#include "core/timeline/SegmentInteraction.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <cctype>

namespace quillon::app {

namespace {

KeyRouter* gRouter = nullptr;
int gLeases = 0;

// The End key's character in the classic function-key range.
constexpr char32_t kEndFunctionKey = 0xF72B;

bool isTextInput(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

QWidget* topLevelOf(QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

bool textHasFocus(QWindow* window) {
    const QWidget* top = topLevelOf(window);
    return top && isTextInput(top->focusWidget());
}

std::string lowered(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWithEndFunctionKey(const std::string& text) {
    const QString q = QString::fromStdString(text);
    return !q.isEmpty() && q.toUcs4().value(0) == kEndFunctionKey;
}

} // namespace

// Holds the router installed while its window lives.
class KeyRouter::Lease : public QObject {
public:
    explicit Lease(QObject* window) : QObject(window) { ++gLeases; }
    ~Lease() override {
        if (--gLeases > 0 || !gRouter) return;
        qApp->removeEventFilter(gRouter);
        delete gRouter;
        gRouter = nullptr;
    }
};

KeyRouter::KeyRouter(LibraryViewModel& model) : model_(model) {}

void KeyRouter::attach(QWidget& window, LibraryViewModel& model) {
    if (!gRouter) {
        gRouter = new KeyRouter(model);
        qApp->installEventFilter(gRouter);
    }
    new Lease(&window);
}

bool KeyRouter::isInstalled() {
    return gRouter != nullptr;
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const Decided signature{keyEvent->timestamp(), keyEvent->key(),
                            static_cast<int>(keyEvent->modifiers().toInt()), false};
    if (type == QEvent::KeyPress && decided_ && decided_->timestamp == signature.timestamp &&
        decided_->key == signature.key && decided_->modifiers == signature.modifiers) {
        const bool swallow = decided_->swallow;
        decided_.reset();
        return swallow;
    }
    const bool swallow = route(RoutedKey::from(*keyEvent), static_cast<QWindow*>(watched));
    if (type == QEvent::ShortcutOverride) {
        decided_ = signature;
        decided_->swallow = swallow;
        // Accepted: no shortcut takes the key; the press that follows is swallowed here.
        if (swallow) keyEvent->accept();
    } else {
        decided_.reset();
    }
    return swallow;
}

bool KeyRouter::route(const RoutedKey& key, QWindow* window) {
    using Gate = core::PaletteKeyGate;
    auto& keyboard = model_.keyboard();
    const auto& state = model_.state();

    if (key.keyCode == RoutedKey::tabCode) SearchFieldFocusArming::shared().armed = true;

    if (textHasFocus(window)) {
        if (key.token)
            keyboard.recordPaletteKey(Gate::keyLabel(key.token, key.layer),
                                      Gate::Decision::refuse(Gate::Refusal::textFieldFocused));
        return false;
    }

    if (key.command && !key.option && !key.control && lowered(key.charactersIgnoringModifiers) == "a") {
        model_.selection().selectAll();
        return true;
    }
    if (key.command || key.option || key.control) return false;

    if (key.keyCode == RoutedKey::spaceCode) {
        if (const auto player = state.activePlayer.lock(); player && player->isPlayable()) {
            player->isPlaying() ? player->pause() : player->play();
            return true;
        }
    }

    if (state.seekKeysEnabled) {
        const std::string seekText = key.characters + key.charactersIgnoringModifiers;
        const bool back = seekText.find_first_of(",<") != std::string::npos;
        const bool forward = !back && seekText.find_first_of(".>") != std::string::npos;
        if (back || forward) {
            if (key.shift)
                model_.playhead().seekToAdjacentSection(forward);
            else if (const auto player = state.activePlayer.lock())
                player->seekRelative(forward ? state.seekSeconds : -state.seekSeconds);
            return true;
        }
    }

    const bool taggingArmed = state.browsePaletteCaptureActive || state.logCardCaptureActive;
    const std::string letter = lowered(key.charactersIgnoringModifiers);
    const auto palette = [&] { return model_.projects().resolvedPalette(model_.state().activeProjectID); };

    if (letter == "m") {
        switch (core::MarkerKeyFallback::monitorAction(key.shift, taggingArmed, palette(),
                                                       state.markerKeysEnabled,
                                                       state.pendingEditMarkerID.has_value())) {
        case core::MarkerKeyFallback::Action::dropMarker:
            model_.playhead().dropMarkerAtPlayhead();
            return true;
        case core::MarkerKeyFallback::Action::jumpToNextMarker:
            model_.playhead().jumpToNextMarker();
            return true;
        case core::MarkerKeyFallback::Action::none:
            break;
        }
    }
    if (letter == "i" || letter == "o") {
        switch (core::SegmentKeyFallback::monitorAction(letter, key.shift, taggingArmed, palette(),
                                                        state.markerKeysEnabled,
                                                        state.pendingEditSegmentID.has_value())) {
        case core::SegmentKeyFallback::Action::markIn:
            model_.playhead().markSegmentInAtPlayhead();
            return true;
        case core::SegmentKeyFallback::Action::markOut:
            model_.playhead().markSegmentOutAtPlayhead();
            return true;
        case core::SegmentKeyFallback::Action::none:
            break;
        }
    }
    if (key.keyCode == RoutedKey::endCode || startsWithEndFunctionKey(key.charactersIgnoringModifiers)) {
        if (core::MarkerKeyFallback::endKeyMonitorAction(taggingArmed, palette(), state.markerKeysEnabled,
                                                         state.pendingEditMarkerID.has_value()) ==
            core::MarkerKeyFallback::Action::dropMarker) {
            model_.playhead().dropMarkerAtPlayhead();
            return true;
        }
    }
    if (key.keyCode == RoutedKey::escapeCode && state.pendingSegmentIn) {
        model_.assign(&LibraryState::pendingSegmentIn, std::nullopt,
                      LibraryViewModel::Property::pendingSegmentIn);
        return true;
    }

    const auto capture = state.activePaletteCapture.lock();
    Gate::Inputs inputs;
    inputs.token = key.token;
    inputs.layer = key.layer;
    inputs.captureSurfacePresent = capture && capture->hostWindow() && capture->hostWindow() == window;
    inputs.markerEditorOpen = state.pendingEditMarkerID.has_value();
    inputs.segmentEditorOpen = state.pendingEditSegmentID.has_value();
    inputs.codeEntryActive = capture && capture->hasCodeEntry();
    inputs.profileBindsToken = key.token && palette().binding(key.layer, *key.token).has_value();
    auto decision = Gate::decide(inputs);
    const std::string label = Gate::keyLabel(key.token, key.layer);

    if (decision.isFire()) {
        if (capture && capture->handleKeyDown(key.qtKey, key.charactersIgnoringModifiers, key.layer)) {
            keyboard.recordPaletteKey(label, decision);
            return true;
        }
        decision = Gate::Decision::refuse(Gate::Refusal::noBindingInProfile);
    }

    const auto& chars = key.charactersIgnoringModifiers;
    if (state.cullKeysEnabled && chars.size() == 1 && chars[0] >= '0' && chars[0] <= '5') {
        if (const auto selected = model_.state().selection) {
            const int n = chars[0] - '0';
            keyboard.setRatingAndAdvance(n == 0 ? std::nullopt : std::optional<std::int64_t>(n), *selected);
        }
        return true;
    }

    if (key.token) keyboard.recordPaletteKey(label, decision);
    return false;
}

} // namespace quillon::app
