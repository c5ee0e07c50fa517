#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// A capped, append-only file of lines: it grows to a fifth over its cap, then is cut back to the newest
// `lineCap` lines. Appends are serialized; the static helpers take no lock and keep no cap.
class RollingJournal {
public:
    // A cap below 1 becomes 1.
    RollingJournal(std::filesystem::path fileURL, int lineCap);

    const std::filesystem::path& fileURL() const { return fileURL_; }
    int lineCap() const { return lineCap_; }

    // Appends one line and enforces the cap. Never throws.
    void append(std::string_view line);

    // Appends one line and "\n" (O_APPEND, so concurrent writers never overwrite each other's lines),
    // creating the folder and the file as needed; a file that cannot be opened is replaced by the line.
    // Never throws.
    static void appendRaw(std::string_view line, const std::filesystem::path& url);
    // The non-empty lines of a file; empty when it is missing or unreadable.
    static std::vector<std::string> readLines(const std::filesystem::path& url);
    // The last `cap` lines (none for a cap below 1).
    static std::vector<std::string> trimmed(std::vector<std::string> lines, int cap);
    // Replaces the file with the lines, each ended by "\n", atomically. Never throws.
    static void rewrite(const std::vector<std::string>& lines, const std::filesystem::path& url);

private:
    const std::filesystem::path fileURL_;
    const int lineCap_;
    std::mutex serial_; // orders appends; guards lineCount_
    std::optional<int> lineCount_;
};

} // namespace quillon::core
