#include "core/platform/FileEventKind.h"

#include <sys/inotify.h>

#include <utility>

namespace quillon::core {

FileEventKind FileEventKind::fromInotify(std::uint32_t mask) {
    FileEventKind kind;
    if (mask & IN_CREATE) kind |= created;
    if (mask & (IN_DELETE | IN_DELETE_SELF)) kind |= removed;
    if (mask & IN_MODIFY) kind |= modified;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) kind |= renamed;
    if (mask & IN_ISDIR) kind |= isDir;
    if (mask & IN_ATTRIB) kind |= inodeMeta;
    if (mask & IN_Q_OVERFLOW) kind |= mustScan;
    return kind;
}

std::string FileEventKind::description() const {
    static const std::pair<FileEventKind, const char*> words[] = {
        {created, "created"},     {removed, "removed"}, {modified, "modified"}, {renamed, "renamed"},
        {isFile, "file"},         {isDir, "dir"},       {isSymlink, "symlink"}, {inodeMeta, "inodeMeta"},
        {xattrMeta, "xattrMeta"}, {cloned, "cloned"},   {mustScan, "mustScan"},
    };
    std::string text;
    for (const auto& [member, word] : words) {
        if (!contains(member)) continue;
        if (!text.empty()) text += '|';
        text += word;
    }
    return text.empty() ? "none" : text;
}

} // namespace quillon::core
