#include "identity/VirtualClipID.h"

namespace quillon::identity {

namespace {

bool isShortIDCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The position of the marker that splits a virtual id, or npos when the text is not one.
std::size_t splitPoint(std::string_view id) {
    const auto at = id.rfind(VirtualClipID::marker);
    if (at == std::string_view::npos || at == 0) return std::string_view::npos;
    const std::string_view segment = id.substr(at + VirtualClipID::marker.size());
    if (segment.empty() || segment.size() > VirtualClipID::shortIDLength) return std::string_view::npos;
    for (const char c : segment)
        if (!isShortIDCharacter(c)) return std::string_view::npos;
    return at;
}

std::string join(std::string_view parent, std::string_view segment) {
    std::string id;
    id.reserve(parent.size() + VirtualClipID::marker.size() + segment.size());
    id.append(parent).append(VirtualClipID::marker).append(segment);
    return id;
}

} // namespace

std::string VirtualClipID::shortID(std::string_view segmentID) {
    std::string out;
    out.reserve(shortIDLength);
    for (const char raw : segmentID) {
        if (out.size() == shortIDLength) break;
        const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw - 'A' + 'a') : raw;
        if (isShortIDCharacter(c)) out.push_back(c);
    }
    return out;
}

std::optional<std::string> VirtualClipID::make(std::string_view parentPath, std::string_view segmentID) {
    if (parentPath.empty() || segmentID.empty() || isVirtual(parentPath)) return std::nullopt;
    const std::string shortSegment = shortID(segmentID);
    if (shortSegment.empty()) return std::nullopt;
    return join(parentPath, shortSegment);
}

bool VirtualClipID::isVirtual(std::string_view id) {
    return splitPoint(id) != std::string_view::npos;
}

std::optional<std::string> VirtualClipID::parentPath(std::string_view id) {
    const auto at = splitPoint(id);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(id.substr(0, at));
}

std::optional<std::string> VirtualClipID::shortSegmentID(std::string_view id) {
    const auto at = splitPoint(id);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(id.substr(at + marker.size()));
}

std::string VirtualClipID::mediaPath(std::string_view id) {
    if (auto parent = parentPath(id)) return std::move(*parent);
    return std::string(id);
}

std::optional<std::string> VirtualClipID::rekeyed(std::string_view id, std::string_view newParentPath) {
    const auto segment = shortSegmentID(id);
    if (!segment || newParentPath.empty() || isVirtual(newParentPath)) return std::nullopt;
    return join(newParentPath, *segment);
}

std::optional<std::string> VirtualClipID::sidecarFilename(std::string_view parentFilename,
                                                          std::string_view segmentID) {
    if (parentFilename.empty() || parentFilename == "." || parentFilename == "..") return std::nullopt;
    if (parentFilename.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    const std::string shortSegment = shortID(segmentID);
    if (shortSegment.empty()) return std::nullopt;
    return std::string(parentFilename) + ".v-" + shortSegment + ".quill.json";
}

} // namespace quillon::identity
