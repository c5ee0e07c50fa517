#pragma once

#include "index/db/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::index {

// The completion records of derivatives made ahead of need: per source path and kind, the file state
// the derivative was made for. When closed the reads answer empty; a failed statement throws its
// DatabaseError.
class DatabaseDerivativeCompletions {
public:
    struct Row {
        std::string path;
        std::string kind;
        std::int64_t size = 0;
        double mtime = 0;
        std::string paramsToken;
        std::string artifactFilename;
        double completedAt = 0; // seconds since 1970
        bool operator==(const Row&) const = default;
    };

    explicit DatabaseDerivativeCompletions(Database& database) : database_(database) {}

    // Every completion of the given paths, all kinds of each; paths are read in batches of 500.
    std::vector<Row> derivativeCompletions(const std::vector<std::string>& paths);

private:
    Database& database_;
};

} // namespace quillon::index
