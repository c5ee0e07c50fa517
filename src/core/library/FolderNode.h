#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One folder of a folder tree with the number of assets directly in it and in its whole subtree.
// `children` is absent, not empty, when no subfolder holds assets.
class FolderNode {
public:
    // The URL is standardised (dot and double-dot components removed) and kept as both id and url.
    FolderNode(const std::filesystem::path& url, std::string name,
               std::optional<std::vector<FolderNode>> children = std::nullopt,
               std::int64_t directAssetCount = 0, std::int64_t recursiveAssetCount = 0);

    const std::filesystem::path& id() const { return url_; }
    const std::filesystem::path& url() const { return url_; }
    const std::string& name() const { return name_; }

    std::optional<std::vector<FolderNode>> children;
    std::int64_t directAssetCount = 0;
    std::int64_t recursiveAssetCount = 0;

    bool operator==(const FolderNode& other) const {
        return url_.native() == other.url_.native() && name_ == other.name_ && children == other.children &&
               directAssetCount == other.directAssetCount && recursiveAssetCount == other.recursiveAssetCount;
    }

private:
    std::filesystem::path url_;
    std::string name_;
};

} // namespace quillon::core

template <> struct std::hash<quillon::core::FolderNode> {
    std::size_t operator()(const quillon::core::FolderNode& node) const noexcept {
        std::size_t h = std::hash<std::string>{}(node.url().native());
        const auto mix = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(node.name()));
        mix(std::hash<std::int64_t>{}(node.directAssetCount));
        mix(std::hash<std::int64_t>{}(node.recursiveAssetCount));
        if (node.children) {
            mix(node.children->size() + 1);
            for (const auto& child : *node.children)
                mix((*this)(child));
        }
        return h;
    }
};
