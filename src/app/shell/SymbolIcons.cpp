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
    SymbolIcon{"arrow.counterclockwise", "edit-undo", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.counterclockwise.circle", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.up.left.square", "go-up", QStyle::SP_FileDialogToParent},
    SymbolIcon{"arrow.up.arrow.down", "view-sort", QStyle::SP_ArrowUp},
    SymbolIcon{"arrow.uturn.backward", "edit-undo", QStyle::SP_ArrowBack},
    SymbolIcon{"checkmark.circle", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"circle.fill", "media-record", QStyle::SP_DialogNoButton},
    SymbolIcon{"flag.fill", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"rectangle.badge.minus", "list-remove", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"rectangle.split.3x1", "view-split-left-right", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"tag", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"trash", "user-trash", QStyle::SP_TrashIcon},
    SymbolIcon{"trash.slash", "edit-delete", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"xmark.bin", "edit-delete", QStyle::SP_DialogCancelButton},
    SymbolIcon{"xmark.circle", "dialog-cancel", QStyle::SP_DialogCancelButton},
    SymbolIcon{"flag", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"keyboard", "input-keyboard", QStyle::SP_ComputerIcon},
    SymbolIcon{"list.bullet.rectangle.portrait", "view-list-details", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"play.rectangle", "media-playback-start", QStyle::SP_MediaPlay},
    SymbolIcon{"sparkles", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"square.and.arrow.up.on.square", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"wrench.and.screwdriver", "preferences-other", QStyle::SP_DesktopIcon},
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
