#pragma once

#include "core/common/AssetID.h"
#include "core/media/ResolvedPerceptionFormat.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Rules of the log-format gate run before an AI pass. Pure functions.
struct LogFormatGate {
    // The outcome of the picture check on a clip.
    struct PixelVerdict {
        bool isLog = false;
        double confidence = 0;   // 0 to 1
        double whiteCeiling = 0; // 0 when nothing was measured

        bool operator==(const PixelVerdict&) const = default;
    };

    // The facts of one clip that the gate decides on.
    struct ClipResolution {
        AssetID id;
        ResolvedPerceptionFormat resolution;
        std::optional<double> heuristicConfidence;
        std::optional<PixelVerdict> pixelVerdict;
        bool deliveryWhitelisted = false;
        std::string family;
        std::optional<std::string> heuristicGuess; // raw value of a format

        bool operator==(const ClipResolution&) const = default;
    };

    struct ResolvedCount {
        std::optional<LogFormat> format;
        ResolvedPerceptionFormat::Source source = ResolvedPerceptionFormat::Source::undetermined;
        std::int64_t count = 0;

        bool operator==(const ResolvedCount&) const = default;
    };

    // Clips of unknown log format asked about together, with the format proposed for them (raw value).
    struct UnknownGroup {
        std::string label;
        std::vector<AssetID> clipIDs;
        std::optional<std::string> preselected;

        bool operator==(const UnknownGroup&) const = default;
    };

    // The user's answer: go on with the log format picked per clip (raw values), skip the clips asked
    // about, or cancel the run.
    struct Choice {
        enum class Kind { confirm, skip, cancel };
        Kind kind = Kind::cancel;
        std::map<AssetID, std::string> assignments; // confirm

        static Choice confirm(std::map<AssetID, std::string> assignments) { return {Kind::confirm, std::move(assignments)}; }
        static Choice skip() { return {Kind::skip, {}}; }
        static Choice cancel() { return {Kind::cancel, {}}; }
        bool operator==(const Choice&) const = default;
    };

    // A delivery (not log) encoding: bit depth absent or at most 8, colour range "tv" (limited) and
    // primaries containing "709", compared lower-cased; an absent range or primaries fails.
    static bool isDeliveryWhitelisted(std::optional<std::int64_t> bitDepth, const std::optional<std::string>& colorRange,
                                      const std::optional<std::string>& colorPrimaries);

    // One entry per distinct pair of resolved format and source, largest count first; equal counts by
    // the format's raw value ascending (no format sorts as the empty text); entries equal in both keep
    // the order in which their pair first appears.
    static std::vector<ResolvedCount> resolvedCounts(const std::vector<ClipResolution>& clips);
};

} // namespace quillon::core
