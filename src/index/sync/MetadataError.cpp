#include "index/sync/MetadataError.h"

#include <utility>

namespace quillon::index {

MetadataError::MetadataError(Kind kind, std::string text)
    : Error(kDomain, static_cast<int>(kind), text), kind_(kind) {}

MetadataError MetadataError::invalidName(std::string name) {
    MetadataError e(Kind::invalidName, "invalid file name: \"" + name + "\"");
    e.name_ = std::move(name);
    return e;
}

MetadataError MetadataError::renameTargetExists(std::filesystem::path url) {
    MetadataError e(Kind::renameTargetExists,
                    "a file already exists at " + url.string() + " \xE2\x80\x94 choose another name");
    e.url_ = std::move(url);
    return e;
}

MetadataError MetadataError::nameTooLong(std::int64_t bytes, std::int64_t limit) {
    MetadataError e(Kind::nameTooLong, "file name is " + std::to_string(bytes) +
                                           " bytes \xE2\x80\x94 the limit is " + std::to_string(limit) +
                                           " (Windows/NAS-safe); shorten the name");
    e.bytes_ = bytes;
    e.limit_ = limit;
    return e;
}

} // namespace quillon::index
