#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::identity {

// The text of a virtual clip's id: a segment of a real media file listed as a clip of its own.
// Form: parent path + "#v=" + short segment id. Pure text operations; nothing touches the disk.
//
// An id is read at its last marker, and only a short id of 1 to 8 characters of [0-9a-z] counts as a
// segment part. So a real file whose name holds "#v=" (it ends in ".ext") never reads as virtual, and
// the parent path of a made id always reads back exactly as given.
struct VirtualClipID {
    static constexpr std::string_view marker = "#v=";
    static constexpr std::size_t shortIDLength = 8;

    // The segment id lower-cased, keeping only [0-9a-z] (a UUID's dashes go), cut to 8 characters.
    // Nothing else survives, so a short id is always safe inside a file name.
    static std::string shortID(std::string_view segmentID);

    // parent + "#v=" + short id. Empty when the parent is empty or is itself virtual (virtual clips do
    // not nest), or when the short id is empty.
    static std::optional<std::string> make(std::string_view parentPath, std::string_view segmentID);

    // True when the last "#v=" has at least one character before it and a short id after it.
    static bool isVirtual(std::string_view id);
    // The text before the last marker; empty when the id is not virtual.
    static std::optional<std::string> parentPath(std::string_view id);
    // The short id after the last marker; empty when the id is not virtual.
    static std::optional<std::string> shortSegmentID(std::string_view id);
    // The real media behind an id: the parent path of a virtual id, the id itself otherwise.
    static std::string mediaPath(std::string_view id);

    // The same virtual clip on a new parent path, with its segment part kept. Empty when the id is not
    // virtual, or the new parent is empty or is itself virtual.
    static std::optional<std::string> rekeyed(std::string_view id, std::string_view newParentPath);

    // The file name of a virtual clip's own JSON sidecar: parent file name + ".v-" + short id +
    // ".quill.json". Empty when the parent name is not one plain file name (empty, ".", "..", or
    // holding "/" or a NUL byte) or the short id is empty.
    static std::optional<std::string> sidecarFilename(std::string_view parentFilename,
                                                      std::string_view segmentID);
};

} // namespace quillon::identity
