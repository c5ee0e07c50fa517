#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// The append-only JSON Lines log of the index's self-heal events ("db-health-events.jsonl" in the
// application-support folder, or an override folder), kept for diagnostics.
class DatabaseHealthLog {
public:
    struct Event {
        std::chrono::system_clock::time_point at; // whole seconds
        std::string event;                        // "self-heal-refused", "connection-healed", "file-damaged"
        std::string dbPath;
        std::int32_t code = 0;
        std::string detail;
        std::string context;
        bool operator==(const Event&) const = default;
    };

    static constexpr std::string_view kFileName = "db-health-events.jsonl";

    static DatabaseHealthLog& shared();

    // Logs the event and appends it as one line; a line that cannot be written is logged and lost.
    void record(std::string_view event, std::string_view dbPath, std::int32_t code, std::string_view detail,
                std::string_view context);
    // Every line that decodes, in file order; a missing or unreadable file gives none.
    std::vector<Event> events() const;
    std::filesystem::path logFileURL() const;
    void setDirectoryOverride(std::optional<std::filesystem::path> directory);

    static std::string encodeLine(const Event& event);
    static std::optional<Event> decodeLine(std::string_view line);

private:
    mutable std::mutex lock_;
    std::optional<std::filesystem::path> overrideDirectory_;
};

} // namespace quillon::index
