#include "app/views/main/PresetShortcutLayer.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelKeyboard.h"

#include <QAction>
#include <QWidget>

namespace quillon::app {

void PresetShortcutLayer::install(QWidget& window, LibraryViewModel& model) {
    const struct {
        const char* title;
        QKeySequence keys;
        int offset;
    } steps[] = {{"Next clip", QKeySequence(Qt::CTRL | Qt::Key_Right), 1},
                 {"Previous clip", QKeySequence(Qt::CTRL | Qt::Key_Left), -1}};
    for (const auto& step : steps) {
        auto* action = new QAction(QString::fromLatin1(step.title), &window);
        action->setShortcut(step.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &model, [&model, offset = step.offset] {
            model.keyboard().selectRelative(offset, SelectionWriteReason::keyboardNavigation);
        });
        window.addAction(action);
    }
    // The palette's command digits.
    for (int digit = 1; digit <= 9; ++digit) {
        auto* action = new QAction(QStringLiteral("Ctrl+%1").arg(digit), &window);
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &model,
                         [&model, digit] { model.keyboard().applyProfileCommandDigit(digit, std::nullopt); });
        window.addAction(action);
    }
}

} // namespace quillon::app
