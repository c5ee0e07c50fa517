#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::core {

// A lexically normalised path text under which two spellings of one location compare equal: repeated
// slashes collapse, "." goes, ".." takes back one piece (at the root it is dropped; a relative path
// keeps its leading ".."), no trailing slash. Case, Unicode form, escapes, "~" and symbolic links are
// left alone. Never touches the file system.
struct PathKey {
    static std::string normalize(std::string_view path);
};

// The path key of a file URL.
inline std::string pathKey(const std::filesystem::path& url) {
    return PathKey::normalize(url.native());
}

} // namespace quillon::core
