#include "core/library/AppMode.h"

namespace quillon::core {

std::string_view toString(AppMode mode) {
    switch (mode) {
    case AppMode::browser: return "browser";
    case AppMode::reel: return "reel";
    case AppMode::rename: return "rename";
    case AppMode::ingest: return "ingest";
    case AppMode::duplicates: return "duplicates";
    }
    return "browser";
}

std::optional<AppMode> appModeFromString(std::string_view text) {
    for (const AppMode mode : allAppModes)
        if (toString(mode) == text) return mode;
    return std::nullopt;
}

} // namespace quillon::core
