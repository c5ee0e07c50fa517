#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::app {

// The applications the desktop offers for a file ("Open With…"), through GIO.
class OpenWithApps {
public:
    // One application: its desktop id ("org.example.Player.desktop") and the name shown for it.
    struct Entry {
        std::string appID;
        std::string displayName;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t maxEntries = 5;

    OpenWithApps() = delete;

    // At most five applications registered for the file's type, sorted by name.
    static std::vector<Entry> candidates(const std::filesystem::path& file);
    // Each application once (by id), at most five of them, sorted by name in natural order.
    static std::vector<Entry> choose(std::vector<Entry> entries);
    // Opens the file with the application of that desktop id; false when it is unknown or refuses.
    static bool open(const std::filesystem::path& file, const std::string& appID);
    // The desktop file's directories, where "Other…" starts.
    static std::filesystem::path applicationsFolder();
};

} // namespace quillon::app
