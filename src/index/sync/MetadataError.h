#pragma once

#include "core/common/Error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::index {

// The error of renaming a clip's media file. what() is the description text.
// Domain "QuillonIndex.Metadata", kind: Kind.
class MetadataError : public core::Error {
public:
    static constexpr std::string_view kDomain = "QuillonIndex.Metadata";

    enum class Kind { invalidName, renameTargetExists, nameTooLong };

    // `name` as the caller gave it: invalid file name: "<name>"
    static MetadataError invalidName(std::string name);
    // a file already exists at <path> — choose another name
    static MetadataError renameTargetExists(std::filesystem::path url);
    // file name is <bytes> bytes — the limit is <limit> (Windows/NAS-safe); shorten the name
    static MetadataError nameTooLong(std::int64_t bytes, std::int64_t limit);

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& url() const { return url_; }
    std::int64_t bytes() const { return bytes_; }
    std::int64_t limit() const { return limit_; }
    std::string description() const { return what(); }

private:
    MetadataError(Kind kind, std::string text);
    Kind kind_;
    std::string name_;
    std::filesystem::path url_;
    std::int64_t bytes_ = 0;
    std::int64_t limit_ = 0;
};

} // namespace quillon::index
