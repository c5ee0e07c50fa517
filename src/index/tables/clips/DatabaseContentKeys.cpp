// Content keys of clips and the cache of keys by file path, size and modification time.
#include "index/tables/clips/DatabaseContentKeys.h"

#include "index/db/IndexReadHealth.h"

#include <sqlite3.h>

namespace quillon::index {

void DatabaseContentKeys::setContentKey(const std::optional<std::string>& key, const core::AssetID& id) {
    if (id.isVirtual()) return;
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement = access.prepare("UPDATE assets SET content_key = ? WHERE id = ?");
    if (key)
        statement.bindText(1, *key);
    else
        statement.bindNull(1);
    statement.bindText(2, id.rawValue());
    statement.stepDone();
    if (sqlite3_changes64(access.connection("setContentKey")) > 0) access.changed(TableGroup::clips, {id});
}

std::optional<std::string> DatabaseContentKeys::contentKey(Database::Access& access,
                                                           const core::AssetID& id) {
    Statement statement = access.prepare("SELECT content_key FROM assets WHERE id = ?");
    statement.bindText(1, id.rawValue());
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::string> DatabaseContentKeys::contentKey(const core::AssetID& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return IndexReadHealth::shared()
        .noting("contentKeys.contentKey", [&] { return contentKey(access, id); })
        .value_or(std::nullopt);
}

std::unordered_map<core::AssetID, std::string> DatabaseContentKeys::allContentKeys() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT id, content_key FROM assets WHERE content_key IS NOT NULL");
    std::unordered_map<core::AssetID, std::string> out;
    while (statement.step())
        if (!statement.isNull(0) && !statement.isNull(1))
            out.emplace(core::AssetID(statement.text(0)), statement.text(1));
    return out;
}

std::optional<std::string> DatabaseContentKeys::cachedContentKey(const std::string& path, std::int64_t size,
                                                                 double mtime) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return IndexReadHealth::shared()
        .noting(
            "contentKeys.cachedContentKey",
            [&]() -> std::optional<std::string> {
                Statement statement = access.prepare(
                    "SELECT content_key FROM content_key_cache WHERE path = ? AND size = ? AND mtime = ?");
                statement.bindText(1, path);
                statement.bindInt64(2, size);
                statement.bindDouble(3, mtime);
                if (!statement.step()) return std::nullopt;
                return statement.optionalText(0);
            })
        .value_or(std::nullopt);
}

void DatabaseContentKeys::putContentKeyCache(const std::string& path, std::int64_t size, double mtime,
                                             const std::string& key) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement = access.prepare("INSERT OR REPLACE INTO content_key_cache (path, size, "
                                         "mtime, content_key) VALUES (?, ?, ?, ?)");
    statement.bindText(1, path);
    statement.bindInt64(2, size);
    statement.bindDouble(3, mtime);
    statement.bindText(4, key);
    statement.stepDone();
    access.changed(TableGroup::clips);
}

} // namespace quillon::index
