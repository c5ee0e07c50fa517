#pragma once

#include <filesystem>

namespace quillon::core {

// The application's folders, from the XDG base-directory variables (tests point them at temporary folders).
struct AppPaths {
    // $XDG_DATA_HOME/Quillon (default ~/.local/share/Quillon): projects, profiles, journals, index copies.
    static std::filesystem::path applicationSupport();
    // The diagnostics folder: "QUILLON_DIAGNOSTICS_DIR" when set and not empty, else applicationSupport()
    // / "diagnostics". Journals and session markers.
    static std::filesystem::path diagnostics();
    // $XDG_CACHE_HOME/Quillon (default ~/.cache/Quillon): proxies, filmstrips, waveforms.
    static std::filesystem::path caches();
    // $XDG_STATE_HOME/Quillon/Logs (default ~/.local/state/Quillon/Logs): offload traces, stall samples.
    static std::filesystem::path logs();
    // $XDG_CONFIG_HOME/Quillon (default ~/.config/Quillon): the user defaults file.
    static std::filesystem::path config();
};

} // namespace quillon::core
