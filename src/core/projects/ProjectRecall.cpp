#include "core/projects/ProjectRecall.h"

#include "core/platform/PathKey.h"
#include "core/platform/StandardPath.h"
#include "core/scan/ScanReconciler.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace quillon::core {

namespace fs = std::filesystem;

namespace {

// The volume root of a standardised absolute path, as text.
std::optional<std::string> volumeRootText(const std::string& path, VolumeLocator& volumes) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    const auto info = volumes.volumeFor(path);
    if (!info) return std::nullopt;
    const std::string root = PathKey::normalize(info->mountPoint.native());
    if (root.empty() || root == "/") return std::nullopt;
    if (!info->mounted) return root; // a removable drive that is away
    if (info->isBoot) return std::nullopt;
    // Memory and kernel file systems (/run, /tmp on tmpfs) are not volumes.
    if (info->fsType == "tmpfs" || info->fsType == "ramfs") return std::nullopt;
    for (const VolumeInfo& v : volumes.volumes())
        if (PathKey::normalize(v.mountPoint.native()) == root) return root;
    return std::nullopt;
}

// "/" or a folder whose children (or grandchildren, as in /media/USER/NAME) are volume roots.
bool holdsVolumes(const std::string& folder, VolumeLocator& volumes) {
    if (folder == "/") return true;
    constexpr const char* probe = "/\x01probe";
    const std::string child = folder + probe;
    if (volumeRootText(child, volumes) == child) return true;
    const std::string grandchild = child + probe;
    return volumeRootText(grandchild, volumes) == grandchild;
}

std::string standardText(const fs::path& path) {
    return detail::standardizedFilePath(path.native()).native();
}

// The folder holding the file a path hint names.
std::string parentFolderText(std::string_view pathHint) {
    const fs::path file = detail::standardizedFilePath(pathHint);
    std::string parent = file.parent_path().native();
    return parent.empty() ? std::string("/") : parent;
}

bool coveredText(const std::string& p, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& r) {
        return p == r || ScanReconciler::isPath(p, r) || ScanReconciler::isPath(r, p);
    });
}

} // namespace

std::optional<fs::path> ProjectRecall::volumeRoot(std::string_view path, VolumeLocator& volumes) {
    if (path.empty()) return std::nullopt;
    auto root = volumeRootText(detail::standardizedFilePath(path).native(), volumes);
    if (!root) return std::nullopt;
    return fs::path(*root);
}

bool ProjectRecall::isCovered(const fs::path& folder, const std::vector<fs::path>& folders) {
    std::vector<std::string> texts;
    texts.reserve(folders.size());
    for (const fs::path& f : folders)
        texts.push_back(standardText(f));
    return coveredText(standardText(folder), texts);
}

std::vector<fs::path> ProjectRecall::rootsToLoad(const std::vector<ProjectMember>& members,
                                                 const std::optional<fs::path>& origin,
                                                 const std::vector<fs::path>& loaded,
                                                 VolumeLocator& volumes) {
    std::vector<std::string> loadedTexts;
    loadedTexts.reserve(loaded.size());
    for (const fs::path& f : loaded)
        loadedTexts.push_back(standardText(f));

    std::vector<std::string> roots;
    if (origin) {
        const std::string o = standardText(*origin);
        if (!coveredText(o, loadedTexts)) roots.push_back(o);
    }
    std::size_t memberFolders = 0;
    for (const ProjectMember& m : members) {
        if (m.deleted || m.pathHint.empty()) continue;
        if (memberFolders >= maxParentRoots) break;
        const std::string folder = parentFolderText(m.pathHint);
        if (holdsVolumes(folder, volumes)) continue;
        const auto root = volumeRootText(detail::standardizedFilePath(m.pathHint).native(), volumes);
        if (root && *root == folder) continue; // a file at a volume's top never makes the volume a root
        if (coveredText(folder, loadedTexts) || coveredText(folder, roots)) continue;
        roots.push_back(folder);
        ++memberFolders;
    }
    return {roots.begin(), roots.end()};
}

std::vector<ProjectRecall::VolumeGroup>
ProjectRecall::groupUnresolvedByVolume(const std::vector<ProjectMember>& members, VolumeLocator& volumes) {
    std::vector<VolumeGroup> groups;
    std::unordered_map<std::string, std::size_t> indexByKey;
    for (const ProjectMember& m : members) {
        if (m.deleted) continue;
        std::optional<std::string> volume;
        if (!m.pathHint.empty()) {
            volume = volumeRootText(detail::standardizedFilePath(m.pathHint).native(), volumes);
        } else if (!m.assetContentKey) {
            continue;
        }
        const std::string key = volume.value_or(std::string());
        auto [it, inserted] = indexByKey.emplace(key, groups.size());
        if (inserted)
            groups.push_back(VolumeGroup{volume ? std::optional<fs::path>(*volume) : std::nullopt, {}});
        groups[it->second].members.push_back(m);
    }
    return groups;
}

bool ProjectRecall::isSafeOriginShape(const fs::path& folder, VolumeLocator& volumes) {
    const std::string p = standardText(folder);
    if (p.empty() || holdsVolumes(p, volumes)) return false;
    const auto root = volumeRootText(p, volumes);
    if (!root) return true;
    return *root != p;
}

std::optional<fs::path> ProjectRecall::clampedOrigin(const std::vector<ProjectMember>& members,
                                                     VolumeLocator& volumes) {
    const auto candidates = rootsToLoad(members, std::nullopt, {}, volumes);
    if (candidates.empty()) return std::nullopt;
    std::unordered_map<std::string, std::size_t> membersByFolder;
    for (const ProjectMember& m : members)
        if (!m.deleted && !m.pathHint.empty())
            ++membersByFolder[PathKey::normalize(parentFolderText(m.pathHint))];
    std::optional<fs::path> best;
    std::size_t bestCount = 0;
    for (const fs::path& candidate : candidates) {
        const auto it = membersByFolder.find(PathKey::normalize(candidate.native()));
        const std::size_t count = it == membersByFolder.end() ? 0 : it->second;
        if (!best || count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

} // namespace quillon::core
