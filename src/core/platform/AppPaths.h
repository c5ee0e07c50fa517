#pragma once

#include <filesystem>
#include <optional>

namespace quillon::core {

// The application's folders, from the XDG base-directory variables (tests point them at temporary folders).
struct AppPaths {
    // $XDG_DATA_HOME/Quillon (default ~/.local/share/Quillon): projects, profiles, journals, index copies.
    static std::filesystem::path applicationSupport();
    // $XDG_DATA_HOME, else ~/.local/share of a user who has a home folder; none without either (for
    // files that must never land in a shared folder).
    static std::optional<std::filesystem::path> userDataHome();
    // $XDG_CACHE_HOME/Quillon (default ~/.cache/Quillon): proxies, filmstrips, waveforms.
    static std::filesystem::path caches();
    // $XDG_STATE_HOME/Quillon/Logs (default ~/.local/state/Quillon/Logs): offload traces, stall samples.
    static std::filesystem::path logs();
    // $XDG_CONFIG_HOME/Quillon (default ~/.config/Quillon): the user defaults file.
    static std::filesystem::path config();
};

} // namespace quillon::core
