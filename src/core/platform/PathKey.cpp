#include "core/platform/PathKey.h"

#include <vector>

namespace quillon::core {

std::string PathKey::normalize(std::string_view path) {
    if (path.empty()) return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    std::size_t i = 0;
    while (i < path.size()) {
        const auto slash = path.find('/', i);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view piece = path.substr(i, end - i);
        i = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(piece);
            continue;
        }
        kept.push_back(piece);
    }
    std::string out;
    out.reserve(path.size() + 1);
    if (absolute) out.push_back('/');
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (k > 0) out.push_back('/');
        out.append(kept[k]);
    }
    return out;
}

} // namespace quillon::core
