#include "index/tables/media/DatabaseFrameAnalysis.h"

#include "index/tables/logging/TagSource.h"

#include <sqlite3.h>

#include <vector>

namespace quillon::index {
namespace {

// Both bind the source, then the five framing words.
constexpr std::string_view kSelectNoise =
    "SELECT DISTINCT asset_id FROM tags WHERE source = ? AND tag IN (?, ?, ?, ?, ?)";
constexpr std::string_view kDeleteNoise = "DELETE FROM tags WHERE source = ? AND tag IN (?, ?, ?, ?, ?)";

void bindNoiseFilter(Statement& statement) {
    statement.bindText(1, toString(TagSource::ai));
    int index = 2;
    for (const auto tag : DatabaseFrameAnalysis::kFramingNoiseTags)
        statement.bindText(index++, tag);
}

} // namespace

std::int64_t DatabaseFrameAnalysis::purgeFramingNoiseTags() {
    Database::Access access(database_);
    sqlite3* db = access.connection("purgeFramingNoiseTags");
    std::vector<core::AssetID> touched;
    if (access.watched()) {
        Statement select = access.prepare(kSelectNoise);
        bindNoiseFilter(select);
        while (select.step())
            touched.emplace_back(select.text(0));
    }
    Statement remove = access.prepare(kDeleteNoise);
    bindNoiseFilter(remove);
    remove.step();
    const std::int64_t removed = sqlite3_changes64(db);
    if (removed > 0) access.changed(TableGroup::logging, std::move(touched));
    return removed;
}

std::unordered_map<core::AssetID, FrameAnalysisRow> DatabaseFrameAnalysis::allFrameAnalysis() {
    Database::Access access(database_);
    access.connection("allFrameAnalysis");
    Statement statement = access.prepare(
        "SELECT asset_id, framing, in_motion, body_count, median_body_area, detected_at FROM frame_analysis");
    std::unordered_map<core::AssetID, FrameAnalysisRow> out;
    while (statement.step())
        out.insert_or_assign(core::AssetID(statement.text(0)),
                             FrameAnalysisRow{statement.text(1), statement.int64(2) != 0, statement.int64(3),
                                              statement.real(4), core::unixTime(statement.real(5))});
    return out;
}

} // namespace quillon::index
