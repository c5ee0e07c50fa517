#include "sidecar/files/SidecarFollow.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "sidecar/files/SidecarFiles.h"
#include "sidecar/files/SidecarPaths.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::sidecar {

namespace {

constexpr std::string_view kVirtualInfix = ".v-";
constexpr std::string_view kJSONSuffix = ".quill.json";

// Whether anything, a dangling link included, is at the path.
bool existsAt(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string nameOf(const std::filesystem::path& path) {
    return path.filename().string();
}

} // namespace

std::vector<std::filesystem::path> SidecarFollow::wholeClipSidecars(const std::filesystem::path& media) {
    std::vector<std::filesystem::path> out;
    for (auto&& path :
         {SidecarPaths::quillJSONURL(media), SidecarPaths::xmpURL(media), SidecarPaths::cdlURL(media)})
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    return out;
}

std::vector<std::filesystem::path> SidecarFollow::virtualClipSidecars(const std::filesystem::path& media) {
    const std::string prefix = nameOf(media) + std::string(kVirtualInfix);
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(media.parent_path().empty() ? "." : media.parent_path(), ec);
    if (ec) return {};
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = nameOf(it->path());
        if (name.size() > prefix.size() + kJSONSuffix.size() && name.starts_with(prefix) &&
            name.ends_with(kJSONSuffix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::filesystem::path> out;
    out.reserve(names.size());
    for (const auto& name : names)
        out.push_back(media.parent_path() / name);
    return out;
}

std::vector<SidecarMove> SidecarFollow::plan(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
    std::vector<SidecarMove> moves;
    const auto oldSidecars = wholeClipSidecars(from);
    const auto newSidecars = wholeClipSidecars(to);
    for (std::size_t i = 0; i < std::min(oldSidecars.size(), newSidecars.size()); ++i) {
        if (oldSidecars[i] != newSidecars[i] && existsAt(oldSidecars[i]))
            moves.push_back({oldSidecars[i], newSidecars[i]});
    }
    const std::size_t oldNameLength = nameOf(from).size();
    const std::string newName = nameOf(to);
    for (const auto& path : virtualClipSidecars(from)) {
        const auto target = to.parent_path() / (newName + nameOf(path).substr(oldNameLength));
        if (target != path) moves.push_back({path, target});
    }
    return moves;
}

SidecarFollow::Result SidecarFollow::perform(const std::vector<SidecarMove>& moves,
                                             const MoveOperation& move) {
    Result result;
    for (const auto& m : moves) {
        if (!existsAt(m.from) || m.from == m.to) continue;
        if (!existsAt(m.to) || isSameFile(m.to, m.from)) {
            try {
                move(m.from, m.to);
                result.moved.push_back(nameOf(m.to));
            } catch (const std::exception& e) {
                result.refused.push_back(nameOf(m.from) + ": " + e.what());
            }
        } else {
            result.refused.push_back(nameOf(m.from) + ": a different file already owns " + nameOf(m.to) +
                                     " at the destination");
        }
    }
    return result;
}

SidecarFollow::Result SidecarFollow::follow(const std::filesystem::path& from,
                                            const std::filesystem::path& to) {
    return follow(from, to, moveSafely);
}

SidecarFollow::Result SidecarFollow::follow(const std::filesystem::path& from,
                                            const std::filesystem::path& to, const MoveOperation& move) {
    return perform(plan(from, to), move);
}

SidecarFollow::Result SidecarFollow::copyAlongside(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
    Result result;
    for (const auto& m : plan(from, to)) {
        if (existsAt(m.to)) {
            result.refused.push_back(nameOf(m.to) + " already exists at the destination — left as it was");
            continue;
        }
        try {
            std::error_code ec;
            std::filesystem::create_directories(m.to.parent_path(), ec);
            if (ec) throw core::FileError::failed("create folder", m.to.parent_path(), ec.value());
            SidecarFiles::copyExclusive(m.from, m.to);
            result.moved.push_back(nameOf(m.to));
        } catch (const std::exception& e) {
            result.refused.push_back(nameOf(m.from) + ": " + e.what());
        }
    }
    return result;
}

void SidecarFollow::moveSafely(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (from != to && core::text::lowercased(from.string()) == core::text::lowercased(to.string())) {
        const auto temp = from.parent_path() / ("._oc-case-" + core::Uuid::random().toString());
        core::moveNoReplace(from, temp);
        try {
            core::moveNoReplace(temp, to);
        } catch (...) {
            try {
                core::moveNoReplace(temp, from);
            } catch (const core::FileError&) {
                // The file stays under the temporary name; the move's own error is reported.
            }
            throw;
        }
        return;
    }
    try {
        core::moveNoReplace(from, to);
    } catch (const core::FileError& e) {
        if (e.errorNumber() != EXDEV) throw;
        // Another file system: an exclusive copy, then the source goes. If it cannot, the copy goes.
        SidecarFiles::copyExclusive(from, to);
        if (::unlink(from.c_str()) != 0) {
            const int err = errno;
            ::unlink(to.c_str());
            throw core::FileError::failed("move", from, err);
        }
    }
}

bool SidecarFollow::realCollision(const std::filesystem::path& destination,
                                  const std::filesystem::path& source) {
    return existsAt(destination) && !isSameFile(destination, source);
}

bool SidecarFollow::isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    if (::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return core::text::lowercased(a.string()) == core::text::lowercased(b.string());
}

} // namespace quillon::sidecar
