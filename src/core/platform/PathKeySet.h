#pragma once

#include "core/platform/PathKey.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// A set of path keys: locations compare by their lexically normalised path.
class PathKeySet {
public:
    PathKeySet() = default;
    explicit PathKeySet(const std::vector<std::filesystem::path>& urls) { replaceAll(urls); }
    // Texts that are path keys already; taken as they are.
    static PathKeySet fromKeys(std::unordered_set<std::string> keys) {
        PathKeySet set;
        set.keys_ = std::move(keys);
        return set;
    }

    bool isEmpty() const { return keys_.empty(); }
    std::size_t count() const { return keys_.size(); }
    const std::unordered_set<std::string>& rawKeys() const { return keys_; }

    bool contains(const std::filesystem::path& url) const { return keys_.contains(pathKey(url)); }
    // The text is not normalised first: pass a path key.
    bool containsKey(const std::string& key) const { return keys_.contains(key); }
    // True when the location was not in the set before.
    bool insert(const std::filesystem::path& url) { return keys_.insert(pathKey(url)).second; }
    // True when the location was in the set.
    bool remove(const std::filesystem::path& url) { return keys_.erase(pathKey(url)) > 0; }
    void replaceAll(const std::vector<std::filesystem::path>& urls) {
        keys_.clear();
        for (const auto& url : urls)
            keys_.insert(pathKey(url));
    }

    bool operator==(const PathKeySet&) const = default;

private:
    std::unordered_set<std::string> keys_;
};

} // namespace quillon::core
