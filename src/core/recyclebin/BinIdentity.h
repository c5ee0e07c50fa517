#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A binned file as it was when it went into the recycle bin; `path` keys the bin entry.
struct BinIdentity {
    std::string path;
    std::optional<std::string> contentKey;
    std::optional<std::int64_t> sizeBytes;
    std::optional<double> mtime; // seconds since 1970
    std::string filename;

    BinIdentity() = default;
    // Without a file name, the last component of `path`.
    BinIdentity(std::string path, std::optional<std::string> contentKey,
                std::optional<std::int64_t> sizeBytes, std::optional<double> mtime,
                std::optional<std::string> filename);

    // The last component of a path, trailing separators ignored ("/" for the root itself).
    static std::string lastPathComponent(std::string_view path);

    bool operator==(const BinIdentity&) const = default;
};

} // namespace quillon::core
