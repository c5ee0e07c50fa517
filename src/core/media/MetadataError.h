#pragma once

#include "core/common/Error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::core {

// A media file whose quick metadata cannot be read. Domain "QuillonCore.Metadata", kind: Kind.
class MetadataError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.Metadata";

    enum class Kind { openFailed, propertiesUnavailable };

    static MetadataError openFailed(const std::filesystem::path& url) {
        return MetadataError(Kind::openFailed, "could not open " + url.filename().string() + " for metadata");
    }
    static MetadataError propertiesUnavailable(const std::filesystem::path& url) {
        return MetadataError(Kind::propertiesUnavailable, "no metadata properties on " + url.filename().string());
    }

    Kind kind() const { return kind_; }

private:
    MetadataError(Kind kind, const std::string& description)
        : Error(kDomain, static_cast<int>(kind), description), kind_(kind) {}
    Kind kind_;
};

} // namespace quillon::core
