#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/media/FrameAnalysisRow.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace quillon::index {

// Shot-framing analysis kept in the index. A failed statement throws its DatabaseError; a closed index
// throws execFailed(-1, "db closed", ...).
class DatabaseFrameAnalysis {
public:
    // Framing words that analysis once stored as tags.
    static constexpr std::array<std::string_view, 5> kFramingNoiseTags{"wide", "medium", "closeup", "ots",
                                                                       "in motion"};

    explicit DatabaseFrameAnalysis(Database& database) : database_(database) {}

    // Deletes the analysis tags whose text is a framing word; returns how many went.
    std::int64_t purgeFramingNoiseTags();
    // Every clip's stored analysis.
    std::unordered_map<core::AssetID, FrameAnalysisRow> allFrameAnalysis();

private:
    Database& database_;
};

} // namespace quillon::index
