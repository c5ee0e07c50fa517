#include "core/multicam/DeviceIdentity.h"

#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

namespace quillon::core {

namespace {

// The folder of a file path with "." and ".." resolved and no trailing slash.
std::string standardizedFolder(const std::vector<std::string_view>& pieces, bool absolute) {
    std::vector<std::string_view> out;
    for (std::string_view p : pieces) {
        if (p == ".") continue;
        if (p == "..") {
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (!absolute)
                out.push_back(p);
            continue;
        }
        out.push_back(p);
    }
    std::string folder = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) folder += '/';
        folder += out[i];
    }
    return folder;
}

// The file name without its extension (a leading dot does not start one).
std::string_view stemOf(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// The leading run of letters (any script).
std::string leadingLetters(std::string_view s) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || (U_GET_GC_MASK(c) & U_GC_L_MASK) == 0) return std::string(s.substr(0, start));
    }
    return std::string(s);
}

} // namespace

std::string DeviceIdentity::key(std::optional<std::string_view> cameraMake,
                                std::optional<std::string_view> cameraModel,
                                std::optional<std::string_view> reel, std::string_view path) {
    std::string key;
    auto add = [&](std::optional<std::string_view> value, std::string_view prefix) {
        if (!value) return;
        const std::string trimmed = text::trimmed(*value);
        if (trimmed.empty()) return;
        if (!key.empty()) key += '|';
        key += prefix;
        key += text::lowercased(trimmed);
    };
    add(cameraMake, "make:");
    add(cameraModel, "model:");
    add(reel, "reel:");
    if (!key.empty()) return key;

    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const auto slash = path.find('/', pos);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > pos) pieces.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string_view name;
    if (!pieces.empty()) {
        name = pieces.back();
        pieces.pop_back();
    }
    const bool absolute = !path.empty() && path.front() == '/';
    return "folder:" + standardizedFolder(pieces, absolute) +
           "|prefix:" + text::lowercased(leadingLetters(stemOf(name)));
}

} // namespace quillon::core
