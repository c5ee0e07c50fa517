#pragma once

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A clip's identity: one text, stored exactly as made. For a file it is the absolute path it was made
// from; for a segment listed as a clip, a virtual id (parent path, "#v=", short segment id).
// File names are bytes here, so ids compare and hash by their bytes.
class AssetID {
public:
    AssetID() = default;
    explicit AssetID(std::string rawValue) : rawValue_(std::move(rawValue)) {}

    const std::string& rawValue() const { return rawValue_; }

    bool operator==(const AssetID&) const = default;
    auto operator<=>(const AssetID&) const = default;

    // Virtual clip ids.
    bool isVirtual() const;
    std::optional<AssetID> virtualParentID() const;
    std::optional<std::string> virtualShortSegmentID() const;
    // The real media behind the id: the parent's path for a virtual id, the id's text otherwise.
    std::string mediaPath() const;
    std::filesystem::path mediaURL() const { return std::filesystem::path(mediaPath()); }
    // The last path component of mediaPath(), so a virtual clip shows its parent file's name.
    std::string mediaFilename() const;
    // The virtual id of a segment of `parent`; empty when the parent is virtual itself or the segment
    // id holds nothing usable.
    static std::optional<AssetID> makeVirtual(const AssetID& parent, std::string_view segmentID);
    // This virtual clip moved onto another parent; empty when this id is not virtual.
    std::optional<AssetID> rekeyedToParent(const AssetID& parent) const;

private:
    std::string rawValue_;
};

// Serialised as the bare text; decoding accepts any string.
void to_json(nlohmann::json& j, const AssetID& id);
void from_json(const nlohmann::json& j, AssetID& id);

} // namespace quillon::core

template <> struct std::hash<quillon::core::AssetID> {
    std::size_t operator()(const quillon::core::AssetID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue());
    }
};
