#pragma once

#include "index/db/Database.h"
#include "index/tables/logging/TagVocabulary.h"

#include <vector>

namespace quillon::index {

// The tag vocabulary as the `tags` table holds it.
class DatabaseTagVocabulary {
public:
    explicit DatabaseTagVocabulary(Database& database) : database_(database) {}

    // Tags of every source grouped without regard to case (spelled as the latest applied variant), with
    // the number of clips and the latest application; most used first, then by tag text. Empty when
    // closed.
    std::vector<TagEntry> fetchTagVocabulary();

private:
    Database& database_;
};

} // namespace quillon::index
