#include "index/db/StatementCache.h"

#include <sqlite3.h>

namespace quillon::index {

int StatementCache::authorize(void* self, int action, const char*, const char*, const char*,
                              const char*) noexcept {
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_DETACH:
        static_cast<StatementCache*>(self)->schemaChanged_ = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

void StatementCache::attach(sqlite3* connection) noexcept {
    if (connection) sqlite3_set_authorizer(connection, &StatementCache::authorize, this);
}

void StatementCache::dropIdleIfSchemaChanged() noexcept {
    if (!schemaChanged_) return;
    schemaChanged_ = false;
    ++generation_;
    finalizeIdle();
}

sqlite3_stmt* StatementCache::take(std::string_view sql, std::uint64_t& generation) {
    dropIdleIfSchemaChanged();
    generation = generation_;
    const auto found = bySQL_.find(sql);
    if (found == bySQL_.end()) return nullptr;
    const auto entry = found->second;
    bySQL_.erase(found);
    sqlite3_stmt* statement = entry->second;
    lru_.erase(entry);
    return statement;
}

void StatementCache::give(std::string sql, sqlite3_stmt* statement, std::uint64_t generation) noexcept {
    if (!statement) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    dropIdleIfSchemaChanged();
    if (closed_ || capacity_ == 0 || generation != generation_) {
        sqlite3_finalize(statement);
        return;
    }
    try {
        lru_.emplace_front(std::move(sql), statement);
        bySQL_.emplace(std::string_view(lru_.front().first), lru_.begin());
    } catch (...) {
        if (!lru_.empty() && lru_.front().second == statement) lru_.pop_front();
        sqlite3_finalize(statement);
        return;
    }
    while (lru_.size() > capacity_) {
        const auto oldest = std::prev(lru_.end());
        const auto range = bySQL_.equal_range(std::string_view(oldest->first));
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == oldest) {
                bySQL_.erase(it);
                break;
            }
        }
        sqlite3_finalize(oldest->second);
        lru_.erase(oldest);
    }
}

void StatementCache::finalizeIdle() noexcept {
    bySQL_.clear();
    for (auto& entry : lru_)
        sqlite3_finalize(entry.second);
    lru_.clear();
}

void StatementCache::purge() noexcept {
    finalizeIdle();
    ++generation_;
    closed_ = true;
}

} // namespace quillon::index
