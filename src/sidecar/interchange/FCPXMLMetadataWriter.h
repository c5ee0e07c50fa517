#pragma once

#include "sidecar/format/ExportMarker.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// A metadata-only FCPXML 1.11 document: one asset per clip pointing at its media file, and inside one
// library and one event one asset clip per clip carrying its keywords, rating, good-take flag, note and
// markers. Pure apart from write().
struct FCPXMLMetadataWriter {
    struct Clip {
        std::filesystem::path fileURL;
        std::string name;
        double durationSeconds = 1.0; // greater than 0
        double fps = 30.0;            // greater than 0
        std::optional<std::string> note;
        std::vector<std::string> keywords;
        std::optional<std::int64_t> rating;
        std::optional<bool> goodTake;
        std::vector<ExportMarker> markers;

        // A duration that is not a positive finite number is stored as 1.0, such a rate as 30.0.
        Clip(std::filesystem::path fileURL, std::string name, double durationSeconds, double fps,
             std::optional<std::string> note = std::nullopt, std::vector<std::string> keywords = {},
             std::optional<std::int64_t> rating = std::nullopt, std::optional<bool> goodTake = std::nullopt,
             std::vector<ExportMarker> markers = {});

        bool operator==(const Clip&) const = default;
    };

    static constexpr std::string_view standardFileName = "quillon_metadata.fcpxml";

    static std::string render(std::string_view libraryName, std::string_view eventName,
                              const std::vector<Clip>& clips);
    // Renders and replaces the file in one step. Throws core::FileError; an earlier file stays on failure.
    static void write(std::string_view libraryName, std::string_view eventName,
                      const std::vector<Clip>& clips, const std::filesystem::path& url);

private:
    static std::string markerElement(const ExportMarker& marker, double fps, double clipDurationSeconds);
    // The clip-length form: 1001-based for 23.976, 29.97 and 59.94, whole frames per second otherwise.
    static std::string rationalSeconds(double seconds, double fps);
};

} // namespace quillon::sidecar
