#include "core/platform/ProcessLiveness.h"

#include "core/common/Text.h"
#include "core/platform/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace quillon::core {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

std::string lastComponent(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> readLink(const std::string& link) {
    char buffer[4096] = {};
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    std::string path(buffer, static_cast<std::size_t>(n));
    // The executable was replaced or removed while the process runs.
    if (path.size() > kDeletedSuffix.size() && path.ends_with(kDeletedSuffix))
        path.resize(path.size() - kDeletedSuffix.size());
    return path;
}

// The first command-line argument, readable even where the executable link is not (another
// user's process); empty for a zombie.
std::optional<std::string> firstArgument(std::int32_t pid) {
    UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[4096] = {};
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
    if (n <= 0 || buffer[0] == '\0') return std::nullopt;
    return std::string(buffer); // up to the first zero byte
}

std::optional<std::string> executablePath(std::int32_t pid) {
    auto path = readLink("/proc/" + std::to_string(pid) + "/exe");
    if (!path) path = firstArgument(pid);
    if (!path || path->empty()) return std::nullopt;
    return text::sanitizeUtf8(*path);
}

} // namespace

std::string ProcessLiveness::ownExecutableName() {
    if (auto path = readLink("/proc/self/exe")) return lastComponent(*path);
    return lastComponent(program_invocation_name ? program_invocation_name : "");
}

bool ProcessLiveness::isRunning(std::int32_t pid, const std::string& executableName) {
    if (pid < 1) return false;
    if (pid == static_cast<std::int32_t>(::getpid())) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    auto path = executablePath(pid);
    if (!path) return false;
    return lastComponent(*path) == executableName;
}

bool ProcessLiveness::isRunningOurExecutable(std::int32_t pid) {
    return isRunning(pid, ownExecutableName());
}

} // namespace quillon::core
