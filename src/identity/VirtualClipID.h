#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::identity {

// The text of a virtual clip's id: a segment of a real media file listed as a clip of its own.
// Form: parent path + "#v=" + short segment id. Pure text operations; nothing touches the disk.
//
// An id is read at its first marker: the parent is the text before it, the segment part all the text
// after it, whatever it holds. Ids are stored text, so they read back as any writer made them; only
// the places that make a path from an id check what they put into it.
struct VirtualClipID {
    static constexpr std::string_view marker = "#v=";
    static constexpr std::size_t shortIDLength = 8;

    // The segment id lower-cased (Unicode rules), every "-" removed, cut to its first 8 user-perceived
    // characters. Nothing else is dropped.
    static std::string shortID(std::string_view segmentID);

    // parent + "#v=" + short id. Empty when the parent or the segment id is empty, the parent is itself
    // virtual (virtual clips do not nest), or the short id is empty.
    static std::optional<std::string> make(std::string_view parentPath, std::string_view segmentID);

    // True when the first "#v=" has at least one character before it and one after it.
    static bool isVirtual(std::string_view id);
    // The text before the first marker; empty when the id is not virtual.
    static std::optional<std::string> parentPath(std::string_view id);
    // All the text after the first marker; empty when the id is not virtual.
    static std::optional<std::string> shortSegmentID(std::string_view id);
    // The real media behind an id: the parent path of a virtual id, the id itself otherwise.
    static std::string mediaPath(std::string_view id);

    // The same virtual clip on a new parent path, with its whole segment part kept. Empty when the id
    // is not virtual, or the new parent is empty or is itself virtual.
    static std::optional<std::string> rekeyed(std::string_view id, std::string_view newParentPath);

    // The file name of a virtual clip's own JSON sidecar: parent file name + ".v-" + short id +
    // ".quill.json". Empty when the parent name or the short id is not one plain file name part
    // (empty, ".", "..", or holding "/" or a NUL byte).
    static std::optional<std::string> sidecarFilename(std::string_view parentFilename,
                                                      std::string_view segmentID);
};

} // namespace quillon::identity
