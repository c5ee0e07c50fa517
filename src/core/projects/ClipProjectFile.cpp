#include "core/projects/ClipProject.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Log.h"
#include "core/common/Text.h"

#include <system_error>

namespace quillon::core {

namespace fs = std::filesystem;

std::optional<ClipProject> ClipProject::read(const fs::path& file) {
    // Only regular files are opened: a pipe or device under a project's name would block or never end.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(file);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

bool ClipProject::acceptsCanonical(const fs::path& file, const ClipProject& project) {
    if (text::lowercased(file.stem().string()) == project.id) return true;
    log::warning(
        "ClipProject: REFUSING {} \u2014 body id {} disagrees with the filename; a copied/renamed project "
        "file must not act for another project",
        file.filename().string(), project.id);
    return false;
}

std::optional<ClipProject> ClipProject::readCanonical(const fs::path& file) {
    auto project = read(file);
    if (!project || !acceptsCanonical(file, *project)) return std::nullopt;
    return project;
}

void ClipProject::write(const fs::path& file) const {
    const fs::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw FileError::failed("create directory", folder, ec.value());
    }
    atomicWriteFile(file, encode(*this));
}

fs::path ClipProject::projectsDirectory(const fs::path& root) {
    return root / ".quillon" / "projects";
}

bool ClipProject::isStorableID(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::optional<fs::path> ClipProject::url(const fs::path& root, std::string_view id) {
    std::string lower = text::lowercased(id);
    if (!isStorableID(lower)) return std::nullopt;
    return projectsDirectory(root) / (lower + ".json");
}

} // namespace quillon::core
