#include "core/library/FolderTreeBuilder.h"

#include "core/platform/PathKey.h"
#include "core/common/Text.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillon::core {

namespace {

std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder above a standardised path ("/" above "/a"); the path itself at the top.
std::string_view parentOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return path;
    if (slash == 0) return path.size() > 1 ? path.substr(0, 1) : path;
    return path.substr(0, slash);
}

struct Accumulator {
    std::string name;
    std::filesystem::path url;
    std::int64_t directCount = 0;
    std::int64_t recursiveCount = 0;
    std::unordered_set<std::string> childPaths;
};

using Table = std::unordered_map<std::string, Accumulator>;

Accumulator& ensure(Table& table, const std::string& path) {
    auto it = table.find(path);
    if (it == table.end()) {
        Accumulator acc;
        acc.url = std::filesystem::path(path);
        acc.name = std::string(lastComponent(path));
        it = table.emplace(path, std::move(acc)).first;
    }
    return it->second;
}

FolderNode makeNode(const Table& table, const std::string& path) {
    const Accumulator& acc = table.at(path);
    std::optional<std::vector<FolderNode>> children;
    if (!acc.childPaths.empty()) {
        std::vector<FolderNode> nodes;
        nodes.reserve(acc.childPaths.size());
        for (const auto& child : acc.childPaths)
            nodes.push_back(makeNode(table, child));
        std::sort(nodes.begin(), nodes.end(), [](const FolderNode& a, const FolderNode& b) {
            const int order = text::naturalCompare(a.name(), b.name());
            return order != 0 ? order < 0 : a.url().native() < b.url().native();
        });
        children = std::move(nodes);
    }
    return FolderNode(acc.url, acc.name, std::move(children), acc.directCount, acc.recursiveCount);
}

} // namespace

FolderNode::FolderNode(const std::filesystem::path& url, std::string name,
                       std::optional<std::vector<FolderNode>> children, std::int64_t directAssetCount,
                       std::int64_t recursiveAssetCount)
    : children(std::move(children)), directAssetCount(directAssetCount),
      recursiveAssetCount(recursiveAssetCount), url_(PathKey::normalize(url.native())),
      name_(std::move(name)) {}

FolderNode FolderTreeBuilder::build(const std::filesystem::path& root,
                                    const std::vector<MediaAsset>& assets) {
    const std::string rootPath = PathKey::normalize(root.native());
    std::string rootName(lastComponent(root.native()));
    if (rootName.empty()) rootName = rootPath;
    // "/" is its own prefix; any other root needs a following "/".
    const std::string prefix = (!rootPath.empty() && rootPath.back() == '/') ? rootPath : rootPath + "/";

    Table table;
    {
        Accumulator rootAcc;
        rootAcc.name = rootName;
        rootAcc.url = std::filesystem::path(rootPath);
        table.emplace(rootPath, std::move(rootAcc));
    }

    std::vector<std::string> chain;
    for (const auto& asset : assets) {
        const std::string path = PathKey::normalize(asset.urlText());
        if (path.size() <= prefix.size() || !path.starts_with(prefix)) continue;
        const std::string folder(parentOf(path));
        chain.clear();
        for (std::string at = folder;;) {
            chain.push_back(at);
            if (at == rootPath) break;
            const std::string up(parentOf(at));
            if (up == at) break;
            at = up;
        }
        ++ensure(table, folder).directCount;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            ++ensure(table, chain[i]).recursiveCount;
            if (i + 1 < chain.size()) ensure(table, chain[i + 1]).childPaths.insert(chain[i]);
        }
    }
    return makeNode(table, rootPath);
}

} // namespace quillon::core
