#include "index/db/StandardizedPath.h"

#include <system_error>

namespace quillon::index {

std::string standardizedPath(const std::filesystem::path& url) {
    std::error_code ec;
    std::filesystem::path p = url.is_absolute() ? url : std::filesystem::absolute(url, ec);
    if (ec) p = url;
    p = p.lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace quillon::index
