#include "app/views/main/PalettePickerMenu.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPrompts.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/project/ProjectChip.h"

#include <QLabel>
#include <QWidgetAction>

namespace quillon::app {

using Property = LibraryViewModel::Property;

PalettePickerMenu::PalettePickerMenu(LibraryViewModel& library, QWidget* parent) : QMenu(parent), library_(library) {
    setObjectName("palettePicker");
    // Items are replaced on the next turn of the event loop, never inside the click that changed them.
    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::profilesRevision || property == Property::activeLogProfileID ||
            property == Property::filterVersion || property == Property::assets || property == Property::selectedFolder) {
            setTitle(ProjectChip::verbatimTitle(QString::fromStdString(library_.projects().activeLogProfile().name)));
            if (rebuildPending_) return;
            rebuildPending_ = true;
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        }
    });
    // The clip count is read when the menu opens too, since the filtered list is computed on demand.
    connect(this, &QMenu::aboutToShow, this, &PalettePickerMenu::rebuild);
    rebuild();
}

QString PalettePickerMenu::proposedLearnName() const {
    return QString::fromStdString(library_.prompts().defaultLearnName());
}

void PalettePickerMenu::rebuild() {
    rebuildPending_ = false;
    clear();
    const auto& state = library_.state();
    setTitle(ProjectChip::verbatimTitle(QString::fromStdString(library_.projects().activeLogProfile().name)));
    setIcon(SymbolIcons::icon("keyboard"));

    for (const auto& profile : state.logProfiles) {
        QAction* item = addAction(ProjectChip::verbatimTitle(QString::fromStdString(profile.name)));
        item->setObjectName(QString::fromStdString("profile:" + profile.id));
        const bool active = profile.id == state.activeLogProfileID;
        item->setCheckable(active);
        item->setChecked(active);
        const std::string id = profile.id;
        connect(item, &QAction::triggered, this, [this, id] { library_.projects().switchActiveLogProfileByUser(id); });
    }
    addSeparator();

    QAction* learn = addAction(SymbolIcons::icon("wand.and.stars"), QString::fromUtf8("Learn from these files\u2026"));
    learn->setObjectName("learn");
    learn->setToolTip("Reverse-engineer a logging palette from the renaming convention of the files shown here.");
    learn->setEnabled(library_.filter().filteredAssets().size() >= 3);
    connect(learn, &QAction::triggered, this, [this] { emit learnRequested(proposedLearnName()); });

    QAction* edit = addAction(SymbolIcons::icon("keyboard.badge.ellipsis"), QString::fromUtf8("Edit Logging Palette\u2026"));
    edit->setObjectName("editPalette");
    connect(edit, &QAction::triggered, this, [this] {
        if (library_.locations().requireActiveProject("Editing a palette's special fields needs a project home."))
            emit openWindowRequested(QStringLiteral("log-selector"));
    });
    addSeparator();

    auto* note = new QLabel("Keyboard shortcuts are always on for this palette", this);
    note->setTextFormat(Qt::PlainText);
    note->setEnabled(false);
    note->setContentsMargins(12, 2, 12, 2);
    auto* noteItem = new QWidgetAction(this);
    noteItem->setObjectName("alwaysOnNote");
    noteItem->setDefaultWidget(note);
    addAction(noteItem);
}

} // namespace quillon::app
