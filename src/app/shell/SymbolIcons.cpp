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
    SymbolIcon{"arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.counterclockwise", "edit-undo", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.counterclockwise.circle", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.right.to.line.compact", "go-last", QStyle::SP_MediaSkipForward},
    SymbolIcon{"arrow.triangle.2.circlepath", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"arrow.turn.left.up", "go-up", QStyle::SP_FileDialogToParent},
    SymbolIcon{"arrow.up.arrow.down", "view-sort", QStyle::SP_ArrowUp},
    SymbolIcon{"arrow.up.left.square", "go-up", QStyle::SP_FileDialogToParent},
    SymbolIcon{"arrow.uturn.backward", "edit-undo", QStyle::SP_ArrowBack},
    SymbolIcon{"bookmark.fill", "bookmark-new", QStyle::SP_DialogApplyButton},
    SymbolIcon{"camera.aperture", "camera-photo", QStyle::SP_FileIcon},
    SymbolIcon{"checkmark", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"checkmark.circle", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"checkmark.circle.fill", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"checkmark.rectangle.stack.fill", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"checkmark.seal.fill", "emblem-default", QStyle::SP_DialogApplyButton},
    SymbolIcon{"circle.fill", "media-record", QStyle::SP_DialogNoButton},
    SymbolIcon{"cloud.fill", "folder-remote", QStyle::SP_DriveNetIcon},
    SymbolIcon{"delete.left", "edit-clear", QStyle::SP_ArrowBack},
    SymbolIcon{"doc.text", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"doc.text.magnifyingglass", "document-preview", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"exclamationmark.arrow.circlepath", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"exclamationmark.circle", "dialog-warning", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"externaldrive.badge.exclamationmark", "drive-harddisk", QStyle::SP_DriveHDIcon},
    SymbolIcon{"externaldrive.badge.plus", "drive-harddisk", QStyle::SP_DriveHDIcon},
    SymbolIcon{"externaldrive.badge.xmark", "drive-harddisk", QStyle::SP_DriveHDIcon},
    SymbolIcon{"film.stack", "video-x-generic", QStyle::SP_MediaPlay},
    SymbolIcon{"flag", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"flag.fill", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"folder.fill", "folder", QStyle::SP_DirIcon},
    SymbolIcon{"folder.fill.badge.gearshape", "folder-saved-search", QStyle::SP_DirLinkIcon},
    SymbolIcon{"info.circle", "dialog-information", QStyle::SP_MessageBoxInformation},
    SymbolIcon{"keyboard", "input-keyboard", QStyle::SP_ComputerIcon},
    SymbolIcon{"keyboard.badge.ellipsis", "configure-shortcuts", QStyle::SP_ComputerIcon},
    SymbolIcon{"line.3.horizontal.decrease.circle", "view-filter", QStyle::SP_FileDialogListView},
    SymbolIcon{"line.3.horizontal.decrease.circle.fill", "view-filter", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"list.bullet.rectangle", "view-list-details", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"list.bullet.rectangle.portrait", "view-list-details", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"mappin.and.ellipse", "mark-location", QStyle::SP_DirHomeIcon},
    SymbolIcon{"pencil", "document-edit", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"person.2", "system-users", QStyle::SP_DirHomeIcon},
    SymbolIcon{"person.2.crop.square.stack", "system-users", QStyle::SP_DirHomeIcon},
    SymbolIcon{"person.crop.circle.badge.questionmark", "dialog-question", QStyle::SP_MessageBoxQuestion},
    SymbolIcon{"person.crop.rectangle.badge.plus", "contact-new", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"person.crop.square", "avatar-default", QStyle::SP_DirHomeIcon},
    SymbolIcon{"photo", "image-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"play.rectangle", "media-playback-start", QStyle::SP_MediaPlay},
    SymbolIcon{"play.rectangle.fill", "video-x-generic", QStyle::SP_MediaPlay},
    SymbolIcon{"plus", "list-add", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"questionmark.circle", "dialog-question", QStyle::SP_MessageBoxQuestion},
    SymbolIcon{"questionmark.square", "dialog-question", QStyle::SP_MessageBoxQuestion},
    SymbolIcon{"rectangle.badge.minus", "list-remove", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"rectangle.dashed", "draw-rectangle", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"rectangle.grid.2x2", "view-grid", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"rectangle.on.rectangle.angled", "view-split-left-right", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"rectangle.split.3x1", "view-split-left-right", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"rectangle.stack.fill", "view-list-icons", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"return", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"scissors", "edit-cut", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"sdcard.fill", "media-flash", QStyle::SP_DriveCDIcon},
    SymbolIcon{"shippingbox", "package-x-generic", QStyle::SP_DriveFDIcon},
    SymbolIcon{"sidebar.left", "view-sidetree", QStyle::SP_FileDialogListView},
    SymbolIcon{"sparkles", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"square.and.arrow.up", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"square.and.arrow.up.on.square", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"square.on.square", "edit-copy", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"square.on.square.dashed", "edit-copy", QStyle::SP_FileDialogNewFolder},
    SymbolIcon{"square.stack.3d.down.right.fill", "edit-select-all", QStyle::SP_FileDialogListView},
    SymbolIcon{"star", "non-starred", QStyle::SP_DialogNoButton},
    SymbolIcon{"star.fill", "starred", QStyle::SP_DialogYesButton},
    SymbolIcon{"tag", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"tag.fill", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"tag.slash", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"trash", "user-trash", QStyle::SP_TrashIcon},
    SymbolIcon{"trash.slash", "edit-delete", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"wand.and.stars", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"waveform", "audio-x-generic", QStyle::SP_MediaVolume},
    SymbolIcon{"wrench.and.screwdriver", "preferences-other", QStyle::SP_DesktopIcon},
    SymbolIcon{"xmark", "window-close", QStyle::SP_DialogCloseButton},
    SymbolIcon{"xmark.bin", "edit-delete", QStyle::SP_DialogCancelButton},
    SymbolIcon{"xmark.circle", "dialog-cancel", QStyle::SP_DialogCancelButton},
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
