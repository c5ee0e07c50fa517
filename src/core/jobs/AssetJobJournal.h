#pragma once

#include "core/jobs/AssetJobDescription.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::core {

// The job engine's crash record: JSON Lines, one line when a job is enqueued, one per clip it
// finished ("item") and one when it ends ("end"). A job with an enqueue line and no "end" line was cut
// short. Pure operations on lines and files; none throws.
struct AssetJobJournal {
    static constexpr std::string_view kFileName = "ai-jobs.jsonl";
    // The stored kind (and key) of the line that records an enqueued job.
    static constexpr const char* kEnqueuedLine = "enqueued";
    // Written in place of a line that cannot be encoded; it names no job, so reading skips it.
    static constexpr std::string_view kEncodingFailedLine = R"line({"e":"(encoding failed)"})line";

    struct Enqueued {
        AssetJobDescription description;
        bool operator==(const Enqueued&) const = default;
    };
    struct ItemDone {
        std::string jobID;
        std::string assetID;
        bool operator==(const ItemDone&) const = default;
    };
    struct Ended {
        std::string jobID;
        bool operator==(const Ended&) const = default;
    };
    using Event = std::variant<Enqueued, ItemDone, Ended>;

    // A job the journal leaves open, with the clips it had finished.
    struct Interrupted {
        AssetJobDescription description;
        std::set<std::string> done;
        bool operator==(const Interrupted&) const = default;
    };

    // One line of JSON with sorted keys, without its line feed.
    static std::string line(const Event& event);
    // The event of one line; none for a damaged, foreign or unknown line.
    static std::optional<Event> parse(std::string_view line);
    // The jobs left open, in the order they were first enqueued. A repeated enqueue line keeps the job's
    // place and takes the later description; "item" lines count even before their job's enqueue line.
    static std::vector<Interrupted> replay(const std::vector<std::string>& lines);
    // Lines that replay to `interrupted`: per job its enqueue line, then its "item" lines in text order.
    static std::vector<std::string> checkpointLines(const std::vector<Interrupted>& interrupted);

    // The non-empty lines of the file; none when it is missing, unreadable or not UTF-8.
    static std::vector<std::string> readLines(const std::filesystem::path& file);
    // Appends one line and its line feed, creating the folder and the file when needed; never replaces
    // what the file holds. A failure drops the line.
    static void appendLine(std::string_view line, const std::filesystem::path& file);
    // Replaces the file atomically with the lines (no lines: an empty file). A failure keeps the old file.
    static void rewrite(const std::vector<std::string>& lines, const std::filesystem::path& file);
};

} // namespace quillon::core
