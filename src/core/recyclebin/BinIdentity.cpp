#include "core/recyclebin/BinIdentity.h"

#include <utility>

namespace quillon::core {

BinIdentity::BinIdentity(std::string path, std::optional<std::string> contentKey,
                         std::optional<std::int64_t> sizeBytes, std::optional<double> mtime,
                         std::optional<std::string> filename)
    : path(std::move(path)), contentKey(std::move(contentKey)), sizeBytes(sizeBytes), mtime(mtime) {
    this->filename = filename ? std::move(*filename) : lastPathComponent(this->path);
}

std::string BinIdentity::lastPathComponent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    path = path.substr(0, end);
    if (path == "/") return "/";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace quillon::core
