#include "app/shell/SymbolIcons.h"

#include <QApplication>
#include <QStyle>

#include <array>

namespace quillon::app {

namespace {

struct SymbolIcon {
    std::string_view symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

constexpr std::array kSymbols{
    SymbolIcon{"arrow.triangle.2.circlepath", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.turn.left.up", "go-up", QStyle::SP_FileDialogToParent},
    SymbolIcon{"arrow.up.arrow.down", "view-sort", QStyle::SP_ArrowUp},
    SymbolIcon{"checkmark", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"cloud.fill", "folder-remote", QStyle::SP_DriveNetIcon},
    SymbolIcon{"doc.text.magnifyingglass", "document-preview", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"externaldrive.badge.plus", "drive-harddisk", QStyle::SP_DriveHDIcon},
    SymbolIcon{"film.stack", "video-x-generic", QStyle::SP_MediaPlay},
    SymbolIcon{"flag", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"folder.fill", "folder", QStyle::SP_DirIcon},
    SymbolIcon{"folder.fill.badge.gearshape", "folder-saved-search", QStyle::SP_DirLinkIcon},
    SymbolIcon{"keyboard", "input-keyboard", QStyle::SP_ComputerIcon},
    SymbolIcon{"keyboard.badge.ellipsis", "configure-shortcuts", QStyle::SP_ComputerIcon},
    SymbolIcon{"list.bullet.rectangle.portrait", "view-list-details", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"person.2.crop.square.stack", "system-users", QStyle::SP_DirHomeIcon},
    SymbolIcon{"play.rectangle", "media-playback-start", QStyle::SP_MediaPlay},
    SymbolIcon{"rectangle.split.3x1", "view-split-left-right", QStyle::SP_FileDialogListView},
    SymbolIcon{"rectangle.stack.fill", "view-list-icons", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"sparkles", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"square.and.arrow.up", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"square.and.arrow.up.on.square", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"square.on.square", "edit-copy", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"tag", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"wand.and.stars", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"wrench.and.screwdriver", "preferences-other", QStyle::SP_DesktopIcon},
    SymbolIcon{"xmark.circle.fill", "window-close", QStyle::SP_DialogCloseButton},
};

const SymbolIcon* find(std::string_view symbol) {
    for (const SymbolIcon& entry : kSymbols)
        if (entry.symbol == symbol) return &entry;
    return nullptr;
}

} // namespace

bool SymbolIcons::contains(std::string_view symbol) {
    return find(symbol) != nullptr;
}

QIcon SymbolIcons::icon(std::string_view symbol) {
    const SymbolIcon* entry = find(symbol);
    if (!entry) return {};
    const QString themeName = QString::fromLatin1(entry->themeName);
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    return QApplication::style()->standardIcon(entry->fallback);
}

} // namespace quillon::app
