#pragma once

#include "index/db/Database.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Consolidation: folds the clip metadata that other index files hold into this one.
class DatabaseConsolidation {
public:
    explicit DatabaseConsolidation(Database& database) : database_(database) {}

    struct ConsolidationResult {
        std::int64_t sources = 0; // source files holding at least one clip under the prefix
        std::int64_t rows = 0;    // rows inserted plus asset rows updated
        bool operator==(const ConsolidationResult&) const = default;
    };
    // Folds the metadata of the clips under `volumePrefix` from each source index file into this one,
    // never overwriting what this index holds. Never throws; a failed statement contributes nothing.
    ConsolidationResult consolidateMetadata(const std::vector<std::filesystem::path>& sourceDBPaths,
                                            const std::string& volumePrefix);
    // The LIKE pattern (escape character backslash) matching every path under `volumePrefix`.
    static std::string consolidationPattern(std::string_view volumePrefix);

private:
    // Helpers on the attached schema "src"; never throw.
    static std::int64_t copyAssetScoped(Database::Access& access, const std::string& table,
                                        const std::string& pattern);
    static std::int64_t fillUserColumns(Database::Access& access, const std::vector<std::string>& columns,
                                        const std::string& pattern);
    static std::vector<std::string> columnIntersection(Database::Access& access, const std::string& table);
    // The table's columns in the schema; empty when it has none or the read fails.
    static std::vector<std::string> columns(Database::Access& access, const std::string& schema,
                                            const std::string& table);

    Database& database_;
};

} // namespace quillon::index
