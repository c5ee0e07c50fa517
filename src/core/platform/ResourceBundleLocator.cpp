#include "core/platform/ResourceBundleLocator.h"

#include "core/common/BuildInfo.h"

#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace quillon::core {

namespace {

std::mutex& lookupMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::optional<std::filesystem::path>, std::less<>>& cache() {
    static std::map<std::string, std::optional<std::filesystem::path>, std::less<>> entries;
    return entries;
}

} // namespace

ResourceBundleLocator::Layout ResourceBundleLocator::processLayout() {
    Layout layout;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) layout.executableDir = exe.parent_path();
    layout.installedDataDir = std::filesystem::path(QUILLON_INSTALL_DATADIR) / "quillon";
    return layout;
}

std::vector<std::filesystem::path> ResourceBundleLocator::candidateURLs(std::string_view name,
                                                                        const Layout& main) {
    std::string file(name);
    if (!file.ends_with(".bundle")) file += ".bundle";
    std::vector<std::filesystem::path> out;
    if (!main.executableDir.empty()) {
        out.push_back(main.executableDir / "resources" / file);
        out.push_back(main.executableDir / file);
        out.push_back((main.executableDir.parent_path() / "share" / "quillon" / file).lexically_normal());
    }
    if (!main.installedDataDir.empty()) out.push_back(main.installedDataDir / file);
    if (!main.executableDir.empty()) out.push_back(main.executableDir.parent_path() / file);
    return out;
}

std::optional<std::filesystem::path> ResourceBundleLocator::bundle(std::string_view name) {
    std::lock_guard lock(lookupMutex());
    auto& entries = cache();
    if (auto it = entries.find(name); it != entries.end()) return it->second;
    std::optional<std::filesystem::path> found;
    for (const auto& candidate : candidateURLs(name, processLayout())) {
        std::error_code ec;
        if (std::filesystem::is_directory(candidate, ec)) {
            found = candidate;
            break;
        }
    }
    entries.emplace(std::string(name), found);
    return found;
}

} // namespace quillon::core
