#include "core/platform/AppPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quillon::core {
namespace {

std::filesystem::path home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
std::filesystem::path xdg(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(variable); v && *v == '/') return v;
    return home() / fallbackUnderHome;
}

} // namespace

std::filesystem::path AppPaths::applicationSupport() { return xdg("XDG_DATA_HOME", ".local/share") / "Quillon"; }
std::filesystem::path AppPaths::diagnostics() {
    if (const char* v = std::getenv("QUILLON_DIAGNOSTICS_DIR"); v && *v) return v;
    return applicationSupport() / "diagnostics";
}
std::filesystem::path AppPaths::caches() { return xdg("XDG_CACHE_HOME", ".cache") / "Quillon"; }
std::filesystem::path AppPaths::logs() { return xdg("XDG_STATE_HOME", ".local/state") / "Quillon" / "Logs"; }
std::filesystem::path AppPaths::config() { return xdg("XDG_CONFIG_HOME", ".config") / "Quillon"; }

} // namespace quillon::core
