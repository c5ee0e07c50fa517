#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quillon::core {

// What happened to a watched file or folder: a set of independent members.
struct FileEventKind {
    std::uint32_t rawValue = 0;

    static const FileEventKind created;   // 1
    static const FileEventKind removed;   // 2
    static const FileEventKind modified;  // 4
    static const FileEventKind renamed;   // 8
    static const FileEventKind isFile;    // 16
    static const FileEventKind isDir;     // 32
    static const FileEventKind isSymlink; // 64
    static const FileEventKind inodeMeta; // 128
    static const FileEventKind xattrMeta; // 256
    static const FileEventKind cloned;    // 512
    static const FileEventKind mustScan;  // 1024: events were lost; rescan the tree

    constexpr FileEventKind() = default;
    constexpr explicit FileEventKind(std::uint32_t raw) : rawValue(raw) {}
    constexpr FileEventKind(std::initializer_list<FileEventKind> members) {
        for (auto m : members)
            rawValue |= m.rawValue;
    }

    constexpr FileEventKind operator|(FileEventKind o) const { return FileEventKind(rawValue | o.rawValue); }
    constexpr FileEventKind operator&(FileEventKind o) const { return FileEventKind(rawValue & o.rawValue); }
    constexpr FileEventKind operator-(FileEventKind o) const { return FileEventKind(rawValue & ~o.rawValue); }
    constexpr FileEventKind& operator|=(FileEventKind o) {
        rawValue |= o.rawValue;
        return *this;
    }
    constexpr bool contains(FileEventKind o) const { return (rawValue & o.rawValue) == o.rawValue; }
    constexpr bool isSubset(FileEventKind of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isDisjoint(FileEventKind with) const { return (rawValue & with.rawValue) == 0; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool operator==(const FileEventKind&) const = default;

    // The members an inotify event mask carries. Whether a non-folder is a file or a symbolic link is
    // not in the mask (the watcher finds it out); inotify reports no extended-attribute or clone
    // changes apart from other metadata.
    static FileEventKind fromInotify(std::uint32_t mask);

    // The words of the members present, in member order, joined by "|"; "none" for the empty set.
    std::string description() const;
};

inline constexpr FileEventKind FileEventKind::created{1u};
inline constexpr FileEventKind FileEventKind::removed{2u};
inline constexpr FileEventKind FileEventKind::modified{4u};
inline constexpr FileEventKind FileEventKind::renamed{8u};
inline constexpr FileEventKind FileEventKind::isFile{16u};
inline constexpr FileEventKind FileEventKind::isDir{32u};
inline constexpr FileEventKind FileEventKind::isSymlink{64u};
inline constexpr FileEventKind FileEventKind::inodeMeta{128u};
inline constexpr FileEventKind FileEventKind::xattrMeta{256u};
inline constexpr FileEventKind FileEventKind::cloned{512u};
inline constexpr FileEventKind FileEventKind::mustScan{1024u};

} // namespace quillon::core
