// The tag vocabulary read from the `tags` table.
#include "index/tables/logging/DatabaseTagVocabulary.h"

namespace quillon::index {

std::vector<TagEntry> DatabaseTagVocabulary::fetchTagVocabulary() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT tag, COUNT(DISTINCT asset_id) AS use_count, "
                                         "MAX(applied_at) AS last_applied FROM tags "
                                         "GROUP BY tag COLLATE NOCASE ORDER BY use_count DESC, tag ASC");
    std::vector<TagEntry> out;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        TagEntry entry{statement.text(0), statement.int64(1), std::nullopt};
        if (auto last = statement.optionalReal(2)) entry.lastUsedAt = core::unixTime(*last);
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace quillon::index
