// Content keys of clips and the cache of keys by file path, size and modification time.
#include "index/Database.h"

#include "index/IndexReadHealth.h"

#include <sqlite3.h>

namespace quillon::index {

void Database::setContentKey(const std::optional<std::string>& key, const core::AssetID& id) {
    if (id.isVirtual()) return;
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    Statement statement = prepare(handle_.get(), "UPDATE assets SET content_key = ? WHERE id = ?");
    if (key)
        statement.bindText(1, *key);
    else
        statement.bindNull(1);
    statement.bindText(2, id.rawValue());
    statement.stepDone();
}

std::optional<std::string> Database::contentKeyLocked(sqlite3* db, const core::AssetID& id) {
    Statement statement = prepare(db, "SELECT content_key FROM assets WHERE id = ?");
    statement.bindText(1, id.rawValue());
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::string> Database::contentKey(const core::AssetID& id) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return IndexReadHealth::shared()
        .noting("contentKeys.contentKey", [&] { return contentKeyLocked(handle_.get(), id); })
        .value_or(std::nullopt);
}

std::unordered_map<core::AssetID, std::string> Database::allContentKeys() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    Statement statement =
        prepare(handle_.get(), "SELECT id, content_key FROM assets WHERE content_key IS NOT NULL");
    std::unordered_map<core::AssetID, std::string> out;
    while (statement.step())
        if (!statement.isNull(0) && !statement.isNull(1))
            out.emplace(core::AssetID(statement.text(0)), statement.text(1));
    return out;
}

std::optional<std::string> Database::cachedContentKey(const std::string& path, std::int64_t size,
                                                      double mtime) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return IndexReadHealth::shared()
        .noting(
            "contentKeys.cachedContentKey",
            [&]() -> std::optional<std::string> {
                Statement statement = prepare(
                    handle_.get(),
                    "SELECT content_key FROM content_key_cache WHERE path = ? AND size = ? AND mtime = ?");
                statement.bindText(1, path);
                statement.bindInt64(2, size);
                statement.bindDouble(3, mtime);
                if (!statement.step()) return std::nullopt;
                return statement.optionalText(0);
            })
        .value_or(std::nullopt);
}

void Database::putContentKeyCache(const std::string& path, std::int64_t size, double mtime,
                                  const std::string& key) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    Statement statement = prepare(handle_.get(), "INSERT OR REPLACE INTO content_key_cache (path, size, "
                                                 "mtime, content_key) VALUES (?, ?, ?, ?)");
    statement.bindText(1, path);
    statement.bindInt64(2, size);
    statement.bindDouble(3, mtime);
    statement.bindText(4, key);
    statement.stepDone();
}

} // namespace quillon::index
