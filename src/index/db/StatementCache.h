#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace quillon::index {

// Prepared statements of one connection kept for reuse, keyed by their SQL text. A statement is taken
// out while in use and given back reset, with its bindings cleared, so a cached statement never holds a
// read transaction open. The least recently returned statements are finalized beyond `capacity`.
// A schema change on the connection (any CREATE, DROP or ALTER it prepares) empties the cache, so a
// statement over a table that is gone fails where it is prepared, as an uncached one would.
// Not thread-safe: the owner's mutex guards it, as it guards the connection.
class StatementCache {
public:
    explicit StatementCache(std::size_t capacity = 256) : capacity_(capacity) {}
    ~StatementCache() { purge(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Watches `connection` for schema changes (it sets the connection's authorizer).
    void attach(sqlite3* connection) noexcept;
    // An idle statement for the text, or nullptr (the caller prepares one, persistent). `generation`
    // receives the cache generation to give back with it.
    sqlite3_stmt* take(std::string_view sql, std::uint64_t& generation);
    // Resets the statement and keeps it for the text; finalizes it when the cache is closed or the
    // schema changed since it was taken.
    void give(std::string sql, sqlite3_stmt* statement, std::uint64_t generation) noexcept;
    // Finalizes every idle statement; statements given back later are finalized too until `reopen`.
    void purge() noexcept;
    void reopen() noexcept { closed_ = false; }
    std::size_t idleCount() const { return lru_.size(); }

private:
    static int authorize(void* self, int action, const char*, const char*, const char*, const char*) noexcept;
    void dropIdleIfSchemaChanged() noexcept;
    void finalizeIdle() noexcept;

    using Entry = std::pair<std::string, sqlite3_stmt*>;
    std::size_t capacity_;
    bool closed_ = false;
    bool schemaChanged_ = false;
    std::uint64_t generation_ = 0;
    std::list<Entry> lru_; // most recently given back first
    std::unordered_multimap<std::string_view, std::list<Entry>::iterator> bySQL_;
};

} // namespace quillon::index
