#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// The editor's tab-separated log exchange file: a Heading, a Column and a Data section with one line per
// clip. Pure apart from write(); nothing is validated.
struct ALEWriter {
    struct Row {
        std::string name;
        std::optional<std::string> tape = std::nullopt;
        std::optional<std::string> startTimecode = std::nullopt; // "00:00:00:00" when absent
        std::optional<std::string> endTimecode = std::nullopt;   // "00:00:00:00" when absent
        std::optional<std::string> comments = std::nullopt;      // cut to 80 characters
        std::optional<std::string> description = std::nullopt;
        std::optional<std::string> scene = std::nullopt;
        std::optional<std::string> shot = std::nullopt;
        std::optional<std::string> take = std::nullopt;
        std::optional<std::string> angle = std::nullopt;
        std::optional<std::string> camera = std::nullopt;
        std::optional<std::string> reel = std::nullopt;
        std::optional<bool> goodTake = std::nullopt; // "YES" / "NO"

        bool operator==(const Row&) const = default;
    };

    // The Heading section's values, written as they stand.
    struct Heading {
        std::string fieldDelim = "TABS";
        std::string videoFormat = "1080";
        std::string audioFormat = "48khz";
        std::string fps = "24";

        bool operator==(const Heading&) const = default;
    };

    static constexpr std::string_view standardFileName = "quillon_metadata.ale";

    // The whole file, line feeds only. Tabs and line breaks inside text cells become spaces.
    static std::string render(const Heading& heading, const std::vector<Row>& rows);
    // Renders with the default heading and replaces the file in one step. Throws core::FileError; an
    // earlier file stays on failure.
    static void write(const std::vector<Row>& rows, const std::filesystem::path& url);
};

} // namespace quillon::sidecar
