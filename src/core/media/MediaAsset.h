#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaKind.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace quillon::core {

// The library's record of one media file. All fields are fixed at construction; two records are equal
// when all six fields are (the URL by its full text), and `id` is the record's identity in lists.
class MediaAsset {
public:
    using Clock = std::chrono::system_clock;

    // `url` as text (a std::filesystem::path converts): a record holds no parsed path, and no second
    // copy of the text when the url is the id's own path (as it is until the file moves).
    MediaAsset(AssetID id, std::string url, MediaKind kind, std::int64_t size,
               std::optional<Clock::time_point> createdAt, Clock::time_point modifiedAt)
        : id_(std::move(id)), url_(url == id_.rawValue() ? std::nullopt : std::optional<std::string>(std::move(url))), kind_(kind),
          size_(size), createdAt_(createdAt), modifiedAt_(modifiedAt) {}

    const AssetID& id() const { return id_; }
    std::filesystem::path url() const { return urlText(); }
    const std::string& urlText() const { return url_ ? *url_ : id_.rawValue(); }
    MediaKind kind() const { return kind_; }
    // Bytes; 0 when the file system did not report a size.
    std::int64_t size() const { return size_; }
    // Absent when the file system keeps no creation time.
    const std::optional<Clock::time_point>& createdAt() const { return createdAt_; }
    Clock::time_point modifiedAt() const { return modifiedAt_; }

    bool operator==(const MediaAsset& other) const {
        return id_ == other.id_ && urlText() == other.urlText() && kind_ == other.kind_ &&
               size_ == other.size_ && createdAt_ == other.createdAt_ && modifiedAt_ == other.modifiedAt_;
    }

private:
    AssetID id_;
    std::optional<std::string> url_; // none: the id's text
    MediaKind kind_;
    std::int64_t size_;
    std::optional<Clock::time_point> createdAt_;
    Clock::time_point modifiedAt_;
};

} // namespace quillon::core

template <> struct std::hash<quillon::core::MediaAsset> {
    std::size_t operator()(const quillon::core::MediaAsset& a) const noexcept {
        std::size_t h = std::hash<quillon::core::AssetID>{}(a.id());
        const auto mix = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(a.urlText()));
        mix(static_cast<std::size_t>(a.kind()));
        mix(std::hash<std::int64_t>{}(a.size()));
        mix(a.createdAt() ? std::hash<std::int64_t>{}(a.createdAt()->time_since_epoch().count()) + 1 : 0);
        mix(std::hash<std::int64_t>{}(a.modifiedAt().time_since_epoch().count()));
        return h;
    }
};
