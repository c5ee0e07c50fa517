#include "core/platform/AppPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quillon::core {
namespace {

std::optional<std::filesystem::path> userHome() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::nullopt;
}

std::filesystem::path home() { return userHome().value_or("/tmp"); }

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
std::filesystem::path xdg(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(variable); v && *v == '/') return v;
    return home() / fallbackUnderHome;
}

} // namespace

std::filesystem::path AppPaths::applicationSupport() { return xdg("XDG_DATA_HOME", ".local/share") / "Quillon"; }
std::optional<std::filesystem::path> AppPaths::userDataHome() {
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/') return v;
    if (const auto h = userHome()) return *h / ".local/share";
    return std::nullopt;
}
std::filesystem::path AppPaths::caches() { return xdg("XDG_CACHE_HOME", ".cache") / "Quillon"; }
std::filesystem::path AppPaths::logs() { return xdg("XDG_STATE_HOME", ".local/state") / "Quillon" / "Logs"; }
std::filesystem::path AppPaths::config() { return xdg("XDG_CONFIG_HOME", ".config") / "Quillon"; }

} // namespace quillon::core
