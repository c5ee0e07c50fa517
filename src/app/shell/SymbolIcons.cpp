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
    SymbolIcon{"arrow.up.arrow.down", "view-sort", QStyle::SP_ArrowUp},
    SymbolIcon{"camera.aperture", "camera-photo", QStyle::SP_FileIcon},
    SymbolIcon{"doc.text", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"externaldrive.badge.xmark", "drive-harddisk", QStyle::SP_DriveHDIcon},
    SymbolIcon{"flag", "flag", QStyle::SP_DialogApplyButton},
    SymbolIcon{"keyboard", "input-keyboard", QStyle::SP_ComputerIcon},
    SymbolIcon{"list.bullet.rectangle.portrait", "view-list-details", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"person.crop.circle.badge.questionmark", "dialog-question", QStyle::SP_MessageBoxQuestion},
    SymbolIcon{"photo", "image-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"play.rectangle", "media-playback-start", QStyle::SP_MediaPlay},
    SymbolIcon{"play.rectangle.fill", "video-x-generic", QStyle::SP_MediaPlay},
    SymbolIcon{"questionmark.square", "dialog-question", QStyle::SP_MessageBoxQuestion},
    SymbolIcon{"rectangle.on.rectangle.angled", "view-split-left-right", QStyle::SP_TitleBarNormalButton},
    SymbolIcon{"rectangle.stack.fill", "folder", QStyle::SP_DirIcon},
    SymbolIcon{"scissors", "edit-cut", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"sidebar.left", "view-sidetree", QStyle::SP_FileDialogListView},
    SymbolIcon{"sparkles", "tools-wizard", QStyle::SP_DialogYesButton},
    SymbolIcon{"square.and.arrow.up.on.square", "document-export", QStyle::SP_DialogSaveButton},
    SymbolIcon{"tag.fill", "tag", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"waveform", "audio-x-generic", QStyle::SP_MediaVolume},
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
