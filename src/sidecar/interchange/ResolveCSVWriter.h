#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// The grading tool's metadata import file: a byte-order mark, a header of thirteen column names and one
// comma-separated line per clip. Pure apart from write(); nothing is validated.
struct ResolveCSVWriter {
    struct Row {
        std::string fileName;
        std::optional<std::string> description = std::nullopt;
        std::optional<std::string> comments = std::nullopt;
        std::vector<std::string> keywords = {}; // joined with "; "
        std::optional<std::string> scene = std::nullopt;
        std::optional<std::string> shot = std::nullopt;
        std::optional<std::string> take = std::nullopt;
        std::optional<std::string> angle = std::nullopt;
        std::optional<std::string> reelName = std::nullopt;
        std::optional<std::string> cameraName = std::nullopt;
        std::optional<bool> goodTake = std::nullopt; // "Yes" / "No"
        std::optional<std::string> flags = std::nullopt;
        std::optional<std::int64_t> rating = std::nullopt;

        bool operator==(const Row&) const = default;
    };

    static constexpr std::string_view standardFileName = "quillon_metadata.csv";

    // The whole file: U+FEFF, the header line, one line per row; every line ends with a line feed. A cell
    // holding a comma, a double quote or a line break is quoted with its quotes doubled.
    static std::string render(const std::vector<Row>& rows);
    // Renders and replaces the file in one step. Throws core::FileError; an earlier file stays on failure.
    static void write(const std::vector<Row>& rows, const std::filesystem::path& url);
};

} // namespace quillon::sidecar
