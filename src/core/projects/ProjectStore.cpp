#include "core/projects/ProjectStore.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Log.h"
#include "core/projects/ProjectError.h"
#include "core/projects/ProjectWriteLocks.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/common/CanonicalText.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace quillon::core {

namespace fs = std::filesystem;

ProjectStore::ProjectStore(ProjectHome home) : home_(std::move(home)) {}

ProjectStore::ProjectStore(const fs::path& root) : home_(ProjectHome::volume(root)) {}

std::vector<ClipProject> ProjectStore::list() const {
    const fs::path folder = directory();
    std::vector<fs::path> files;
    {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) return {};
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return {};
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name.empty() || name.front() == '.') continue;
            if (text::lowercased(path.extension().string()) != ".json") continue;
            files.push_back(path);
        }
        if (ec) return {};
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    if (files.size() > maxProjectFiles) {
        log::warning("ProjectStore: {} project files under {}; reading first {}", files.size(),
                     folder.string(), maxProjectFiles);
        files.resize(maxProjectFiles);
    }
    std::vector<ClipProject> projects;
    projects.reserve(files.size());
    for (const fs::path& file : files) {
        auto project = ClipProject::readCanonical(file);
        if (!project) {
            log::warning("ProjectStore: skipping unreadable or mis-named project file {}",
                         file.filename().string());
            continue;
        }
        projects.push_back(std::move(*project));
    }
    std::stable_sort(projects.begin(), projects.end(), [](const ClipProject& a, const ClipProject& b) {
        return detail::canonicalLess(a.id, b.id);
    });
    return projects;
}

std::optional<ClipProject> ProjectStore::read(std::string_view id) const {
    const auto url = home_.url(id);
    if (!url) return std::nullopt;
    return ClipProject::readCanonical(*url);
}

ClipProject ProjectStore::upsert(const ClipProject& project) const {
    const auto url = home_.url(project.id);
    if (!url) throw ProjectError::invalidID("project id \"" + project.id + "\" cannot name a project file");
    const auto guard = ProjectWriteLocks::shared().lock(*url);

    // A file that exists but cannot be read throws here: it is never taken for an absent one. Only a
    // regular file is opened (a pipe would block).
    std::error_code ec;
    const auto status = fs::status(*url, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) throw FileError::failed("read", *url, EINVAL);
    std::optional<ClipProject> existing;
    if (const auto bytes = readFileIfExists(*url)) {
        auto decoded = ClipProject::decode(*bytes);
        if (decoded && ClipProject::acceptsCanonical(*url, *decoded)) {
            existing = std::move(decoded);
        } else if (decoded && decoded->id != project.id) {
            const std::string stem = url->stem().string();
            const std::string aside =
                "misfiled-" + stem + "-" + Uuid::random().toString().substr(0, 8) + ".bak";
            moveNoReplace(*url, url->parent_path() / aside); // throws: the foreign file is never overwritten
            log::warning(
                "ProjectStore: {} held body id {} \u2014 preserved aside as {} and reclaimed the path for {}",
                url->filename().string(), decoded->id, aside, project.id);
        }
        // Bytes that are not a project are replaced below.
    }

    ClipProject result = existing ? ClipProject::merged(*existing, project) : project;
    if (existing && result == *existing) return result;
    result.write(*url);
    return result;
}

std::optional<ClipProject> ProjectStore::relocate(const ClipProject& project, const ProjectHome& from) const {
    const auto fromURL = from.url(project.id);
    const auto hereURL = home_.url(project.id);
    if (!hereURL) return std::nullopt;
    const bool sameFile =
        fromURL && fs::path(*fromURL).lexically_normal() == fs::path(*hereURL).lexically_normal();

    // The version in the old home may hold edits the caller has not seen: carry them over.
    std::optional<ClipProject> left;
    if (fromURL && !sameFile) left = ClipProject::readCanonical(*fromURL);
    std::optional<ClipProject> written;
    try {
        written = upsert(left ? ClipProject::merged(*left, project) : project);
    } catch (const std::exception& e) {
        log::warning("ProjectStore: relocating {} to {} failed: {}", project.id, home_.displayName(),
                     e.what());
        return std::nullopt;
    }
    if (!fromURL || sameFile) return written;

    const auto guard = ProjectWriteLocks::shared().lock(*fromURL);
    const auto now = ClipProject::read(*fromURL);
    if (now && left && *now == *left) {
        std::error_code ec;
        fs::remove(*fromURL, ec);
    } else if (now) {
        log::warning("ProjectStore: kept {} in {}: it no longer holds the version of {} that was relocated",
                     fromURL->filename().string(), from.displayName(), project.id);
    }
    return written;
}

} // namespace quillon::core
