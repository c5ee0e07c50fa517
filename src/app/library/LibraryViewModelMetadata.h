#pragma once

#include "core/common/AssetID.h"
#include "core/media/CameraExposure.h"
#include "core/media/ImageMetadata.h"
#include "core/media/LogFormatGate.h"
#include "core/media/MediaAsset.h"
#include "core/media/VideoMetadata.h"
#include "core/precache/PrecacheSubmission.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Fills the model's quick video and image metadata of the open clips: at once from what the index
// already holds, and for the rest through the pre-cache's background metadata work.
class LibraryViewModelMetadata {
public:
    explicit LibraryViewModelMetadata(LibraryViewModel& model) : model_(model) {}

    struct Decoded {
        std::unordered_map<core::AssetID, core::VideoMetadata> video;
        std::unordered_map<core::AssetID, core::ImageMetadata> image;
    };

    // Task side: decodes the index's stored quick metadata of the clips in `assets` and adds the ids
    // the model lacks (values already in memory win). Does not touch the index while there are no
    // clips; a failed read changes nothing; nothing is assigned once `generation` is stale.
    void hydrateBasicMetadata(const std::shared_ptr<index::Database>& db, std::int64_t generation);
    // Main thread: starts hydrateAllMetadata as a task.
    void startHydrateAllMetadata(std::int64_t generation);
    // Task side: queues every video, image and raw image clip still lacking its metadata on the
    // pre-cache as background metadata work, in one batch, under an activity shown while it is handed
    // over. Nothing, not even the activity, when no clip lacks it.
    void hydrateAllMetadata();

    // Per clip in list order: a video's row decodes as VideoMetadata, an image's or raw image's as
    // ImageMetadata; other kinds, clips without a row and rows that do not decode are skipped.
    static Decoded decodeBasicMetadata(const std::vector<core::MediaAsset>& assets,
                                       const std::unordered_map<core::AssetID, std::string>& rows);
    // Background metadata submissions for the clips, in order, whose metadata of their kind is missing.
    static std::vector<core::PrecacheSubmission>
    missingMetadataSubmissions(const std::vector<core::MediaAsset>& assets,
                               const std::unordered_map<core::AssetID, core::VideoMetadata>& video,
                               const std::unordered_map<core::AssetID, core::ImageMetadata>& image);

    // Work items of the per-clip metadata extraction; each blocks its caller and never throws.
    // The quick facts of a video file; none when it cannot be probed.
    static std::optional<core::VideoMetadata> probeVideo(const std::filesystem::path& url);
    // The quick facts of a still; none when it cannot be probed.
    static std::optional<core::ImageMetadata> probeImage(const std::filesystem::path& url);
    // The camera sidecar's exposure (empty without one), with scene, shot and take it lacks filled from
    // the slate in the clip's file name; the sidecar's values are never replaced.
    static core::CameraExposure probeCameraExposure(const std::filesystem::path& url);

    // "Detected: " and up to four groups of the resolved clips, largest first ("12 S-Log3 (metadata)",
    // "3 display-ready (assumed)"), joined by " · ", with " · …" after a fourth when there are
    // more; "" without clips.
    static std::string gateDetectedSummary(const std::vector<core::LogFormatGate::ClipResolution>& resolutions);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
