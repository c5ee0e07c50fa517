#pragma once

#include "core/media/MediaKind.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quillon::core {

// The media kind of a file from its name alone; never touches the file system. The extension sets
// (lower case, no dot) are disjoint, built once on first use and never changed.
struct MediaClassifier {
    static const std::unordered_set<std::string>& videoExt();
    static const std::unordered_set<std::string>& rawImageExt();
    static const std::unordered_set<std::string>& imageExt();
    static const std::unordered_set<std::string>& audioExt();
    static const std::unordered_set<std::string>& sidecarExt();

    // The extension lower-cased (full Unicode rules), then looked up; anything else is unknown.
    static MediaKind classifyExtension(std::string_view extension);
    // By the last path component: "._" names (resource forks) are unknown, otherwise the kind of the
    // text after its last dot. A name whose only dot leads it has no extension.
    static MediaKind classify(const std::filesystem::path& url);
    static MediaKind classifyFileName(std::string_view fileName);
};

} // namespace quillon::core
