#include "core/common/AssetID.h"

#include "identity/VirtualClipID.h"

namespace quillon::core {

using identity::VirtualClipID;

bool AssetID::isVirtual() const {
    return VirtualClipID::isVirtual(rawValue_);
}

std::optional<AssetID> AssetID::virtualParentID() const {
    auto parent = VirtualClipID::parentPath(rawValue_);
    if (!parent) return std::nullopt;
    return AssetID(std::move(*parent));
}

std::optional<std::string> AssetID::virtualShortSegmentID() const {
    return VirtualClipID::shortSegmentID(rawValue_);
}

std::string AssetID::mediaPath() const {
    return VirtualClipID::mediaPath(rawValue_);
}

std::string AssetID::mediaFilename() const {
    std::string path = mediaPath();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

std::optional<AssetID> AssetID::makeVirtual(const AssetID& parent, std::string_view segmentID) {
    auto id = VirtualClipID::make(parent.rawValue(), segmentID);
    if (!id) return std::nullopt;
    return AssetID(std::move(*id));
}

std::optional<AssetID> AssetID::rekeyedToParent(const AssetID& parent) const {
    auto id = VirtualClipID::rekeyed(rawValue_, parent.rawValue());
    if (!id) return std::nullopt;
    return AssetID(std::move(*id));
}

} // namespace quillon::core
