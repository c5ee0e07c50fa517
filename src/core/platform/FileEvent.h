#pragma once

#include "core/platform/FileEventKind.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon::core {

// One change in a watched tree.
struct FileEvent {
    std::filesystem::path url; // the file or folder that changed
    FileEventKind kind;
    std::uint64_t id = 0; // increasing within one watcher's stream

    // "FileEvent(NAME, KIND, id=ID)" with the last path component as NAME.
    std::string description() const;

    bool operator==(const FileEvent&) const = default;
};

} // namespace quillon::core
