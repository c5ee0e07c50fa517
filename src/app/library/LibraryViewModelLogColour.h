#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/media/LogFormat.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// Which log curve each clip's picture is corrected from: the user's override with its durability, and
// the user's own LUT files, one per format. Main thread; file and index work run in the model's tasks.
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

    // The user's override: a format's raw value, "off" (not log) or none (automatic). The picture changes
    // at once; the index that holds the clip is written after, and the sidecars marked in every case.
    LibraryTasks::Handle setLogOverride(std::optional<std::string> override, const core::AssetID& id);
    // Installs a copy of `source` as the user LUT of the clip's current format, replacing the old one
    // whole or not at all; nothing for a clip without a format. Turns the log view on in every case.
    LibraryTasks::Handle importLogLUT(const std::filesystem::path& source, const core::AssetID& id);

private:
    // The in-memory part of an override.
    void applyLogOverrideObservable(const std::optional<std::string>& override, const core::AssetID& id);

    LibraryViewModel& model_;
};

} // namespace quillon::app
