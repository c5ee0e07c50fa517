#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::app {

// One undecided link of the reviewed subject: the clip, its file, how sure the match is and where in
// the clip it is best seen.
struct SubjectReviewRow {
    core::AssetID assetID;
    std::string url;
    double confidence = 0;
    std::int64_t bestTMs = 0;

    bool operator==(const SubjectReviewRow&) const = default;
};

// What the subject review sheet shows: one subject and its undecided links.
struct SubjectReviewState {
    std::string entityID;
    std::string name;
    std::vector<SubjectReviewRow> rows;

    bool operator==(const SubjectReviewState&) const = default;
};

} // namespace quillon::app
