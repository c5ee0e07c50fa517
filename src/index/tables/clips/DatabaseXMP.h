#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/logging/TagSource.h"
#include "sidecar/xmp/XMPDocument.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// The clip's XMP sidecar built from its index rows and applied back to them; the tag reads by source.
class DatabaseXMP {
public:
    explicit DatabaseXMP(Database& database) : database_(database) {}

    // The clip's XMP document from its row, tags (every source but "preset"), live markers and segments,
    // camera slate and standard log fields; an empty document when the clip has no row. Markers,
    // segments and log fields that cannot be read are recorded in IndexReadHealth and left out, tags
    // that cannot be read are left out. Throws execFailed(-1, "db closed", "buildXMP") when closed, and
    // the error of the row query's prepare or of the camera metadata read.
    sidecar::XMPDocument buildXMP(const core::AssetID& assetID);
    // Writes the document's title, rating, colour label, preset bundle, capture device and date, review
    // flag (0 counts as absent) and log override, stamps applied_xmp_at with the wall clock, and sets the
    // clip's tags of `source` to the subjects, all in one transaction. Authoritative: present values win
    // and the subjects replace the source's tags; otherwise values fill NULL columns and subjects are added
    // only to a clip without tags of the source. No subjects never clear tags. Throws
    // execFailed(-1, "db closed", "applyXMP") when closed and the first error (nothing written).
    void applyXMP(const sidecar::XMPDocument& document, const core::AssetID& assetID, TagSource source,
                  bool userScalarsAuthoritative);
    // Distinct tags of the listed sources, ascending; empty when closed, for no sources or on any failure.
    std::vector<std::string> tagsRaw(const core::AssetID& assetID, const std::vector<TagSource>& sources);
    // Every clip's distinct tags, ascending, of the listed sources (none or empty: all). Empty when
    // closed; a failed read throws.
    std::unordered_map<core::AssetID, std::vector<std::string>>
    allTagsByAsset(const std::optional<std::vector<TagSource>>& sources);

    // The apply's writes for code that holds the index inside its own operation and transaction (no
    // transaction of their own). Throws execFailed(-1, "db closed", "applyXMP") when closed.
    static void applyXMP(Database::Access& access, const sidecar::XMPDocument& document,
                         const core::AssetID& assetID, TagSource source, bool userScalarsAuthoritative);

private:
    // The scene, shot and take of the clip's camera metadata row; none without a row. Throws.
    struct CameraSlate {
        std::optional<std::string> scene;
        std::optional<std::string> shot;
        std::optional<std::string> take;
    };
    static std::optional<CameraSlate> cameraSlate(Database::Access& access, const core::AssetID& assetID);
    static sidecar::XMPDocument buildXMP(Database::Access& access, const core::AssetID& assetID);
    static void applyStandardLogFields(Database::Access& access, const core::AssetID& assetID,
                                       sidecar::XMPDocument& document);
    // Throwing forms of the tag reads.
    static std::vector<std::string> tagsRaw(Database::Access& access, const core::AssetID& assetID,
                                            const std::vector<TagSource>& sources);
    static bool hasTags(Database::Access& access, const core::AssetID& assetID, TagSource source);

    Database& database_;
};

} // namespace quillon::index
