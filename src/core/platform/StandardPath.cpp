#include "core/platform/StandardPath.h"

#include "core/platform/PathKey.h"

#include <system_error>

namespace quillon::core::detail {

std::filesystem::path standardizedFilePath(std::string_view text) {
    if (text.empty()) return {};
    std::filesystem::path path{std::string(text)};
    if (path.is_relative()) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(path, ec);
        if (!ec) path = std::move(absolute);
    }
    return std::filesystem::path(PathKey::normalize(path.native()));
}

} // namespace quillon::core::detail
