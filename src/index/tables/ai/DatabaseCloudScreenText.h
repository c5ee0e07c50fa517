#pragma once

#include "core/common/AssetID.h"
#include "core/models/ArtifactTier.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// Cloud screen text: the part of the text-recognition store (`ocr_text`) the journal replay needs.
class DatabaseCloudScreenText {
public:
    explicit DatabaseCloudScreenText(Database& database) : database_(database) {}

    struct CloudScreenTextOutcome {
        enum class Kind { rejectedByHigherTier, stored, empty };
        Kind kind = Kind::empty;
        std::int64_t lines = 0;                         // stored
        std::optional<core::ArtifactTier> tier;         // rejectedByHigherTier: the outranking tier
        std::optional<core::ArtifactTier> previousBest; // stored: best tier before the write
        bool operator==(const CloudScreenTextOutcome&) const = default;
    };
    // Newest detected_at of the clip's ocr_text rows of the tier or above; none when there is none or
    // when closed. Throws on a failed read.
    std::optional<core::UnixTime> newestOCRStamp(const core::AssetID& assetID,
                                                 core::ArtifactTier tierAtLeast);
    // Splits the text into trimmed, non-empty lines (repeats that differ only in case dropped) and
    // replaces the clip's cloud-tier lines with them in one transaction; text without a line is
    // `empty` and touches nothing. A closed index throws execFailed(-1, "db closed", ...).
    CloudScreenTextOutcome upsertCloudScreenText(const std::string& text, const core::AssetID& assetID,
                                                 const std::string& engine, core::UnixTime at);

private:
    // The clip's highest stored tier; none without rows. Throws when the read fails.
    static std::optional<core::ArtifactTier> bestOCRTier(Database::Access& access,
                                                         const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
