#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/media/LogFormat.h"
#include "core/media/LogMetadataVerdict.h"
#include "core/media/LogPixelRungVerdict.h"
#include "core/media/MediaAsset.h"
#include "core/media/ResolvedPerceptionFormat.h"
#include "index/tables/media/LogDetectionRow.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// Which log curve each clip's picture is corrected from and why: the user's override with its
// durability, the container-metadata and pixel verdicts, their resolution, and the user's own LUT files,
// one per format. Main thread; file and index work run in the model's tasks.
class LibraryViewModelLogColour {
public:
    explicit LibraryViewModelLogColour(LibraryViewModel& model) : model_(model) {}

    // The user LUT folder, <data home>/Quillon/LUTs; none for a user without a home folder, who then has
    // no user LUTs (never a shared folder such as /tmp, where another user could plant one).
    static std::optional<std::filesystem::path> userLUTDirectory();
    // "<raw value>_rec709.cube" in the user LUT folder.
    static std::optional<std::filesystem::path> userLUTURL(core::LogFormat format);
    // Whether the format has a user LUT file (the folder is made when missing).
    static bool hasUserLUT(core::LogFormat format);

    // The user's override: a format's raw value, "off" (not log) or none (automatic, which detects the
    // format again). The picture changes at once; the index that holds the clip is written after, the
    // sidecars are marked and the "log_profile" assertion is pushed in every case.
    LibraryTasks::Handle setLogOverride(std::optional<std::string> override, const core::AssetID& id);
    // Installs a copy of `source` as the user LUT of the clip's current format, replacing the old one
    // whole or not at all; nothing for a clip without a format. Turns the log view on in every case.
    LibraryTasks::Handle importLogLUT(const std::filesystem::path& source, const core::AssetID& id);

    // How the clip's frames are read: a non-video clip as recorded (source assumed); a clip with an
    // override by the override alone; any other by its metadata verdict, then its pixel measurement.
    core::ResolvedPerceptionFormat resolvedLogFormat(const core::MediaAsset& asset) const;
    // What the clip's quick and deep metadata say about its encoding.
    core::LogMetadataVerdict metadataLogVerdict(const core::MediaAsset& asset) const;
    // The clip's stored pixel measurement as a verdict; one that saw no real pixels did not run.
    core::LogPixelRungVerdict pixelRungVerdict(const core::MediaAsset& asset) const;
    // Whether the clip is a finished delivery file that needs no log question.
    bool isDeliveryWhitelisted(const core::AssetID& id) const;
    // Takes a new pixel measurement into the clip's state. It never replaces a format from an override or
    // from metadata; it sets the format (marked approximated) only when it resolves as the heuristic.
    void applyPixelVerdict(const index::LogDetectionRow& row, const core::MediaAsset& asset);
    // The metadata detection of a video clip: a stored override sets the format from it; otherwise a clip
    // without a format takes the curve its metadata names.
    void detectLogFormat(const core::MediaAsset& asset);

private:
    // The in-memory part of an override.
    void applyLogOverrideObservable(const std::optional<std::string>& override, const core::AssetID& id);

    LibraryViewModel& model_;
};

} // namespace quillon::app
