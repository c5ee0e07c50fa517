#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillon::index {

// Content keys: `assets.content_key` and the cache of keys by (path, size, mtime). When closed every
// operation answers empty and writes nothing.
class DatabaseContentKeys {
public:
    explicit DatabaseContentKeys(Database& database) : database_(database) {}

    // Does nothing for a virtual clip id; an absent key stores NULL; an id without a row is no error.
    void setContentKey(const std::optional<std::string>& key, const core::AssetID& id);
    // Never throws: none for NULL, no row, or a failed read (recorded in IndexReadHealth).
    std::optional<std::string> contentKey(const core::AssetID& id);
    // Every clip with a key. A failed read throws.
    std::unordered_map<core::AssetID, std::string> allContentKeys();
    // The cached key when path, size and mtime all equal the stored ones exactly. Never throws: a
    // failed read is a miss (recorded in IndexReadHealth).
    std::optional<std::string> cachedContentKey(const std::string& path, std::int64_t size, double mtime);
    // Replaces any entry for the path.
    void putContentKeyCache(const std::string& path, std::int64_t size, double mtime, const std::string& key);

    // The clip's key for code that holds the index; throws when the read fails (for reads that decide
    // a write).
    static std::optional<std::string> contentKey(Database::Access& access, const core::AssetID& id);

private:
    Database& database_;
};

} // namespace quillon::index
