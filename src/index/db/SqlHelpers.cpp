#include "index/db/SqlHelpers.h"

#include <algorithm>

namespace quillon::index {

std::string quotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> tableColumns(Database::Access& access, std::string_view table,
                                      const std::optional<std::string>& schema) {
    Statement statement = access.prepare("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
    statement.bindText(1, table);
    if (schema)
        statement.bindText(2, *schema);
    else
        statement.bindNull(2);
    std::vector<std::string> out;
    while (statement.step())
        out.push_back(statement.text(0));
    return out;
}

bool tableHasColumn(Database::Access& access, std::string_view table, std::string_view column) {
    Statement statement = access.prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    statement.bindText(1, table);
    statement.bindText(2, column);
    return statement.step();
}

bool tableExists(Database::Access& access, std::string_view name) {
    Statement statement =
        access.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    statement.bindText(1, name);
    return statement.step() && statement.int64(0) > 0;
}

void forEachIdChunk(Database::Access& access, std::string_view head, std::string_view tail,
                    const std::vector<std::string>& leading, const std::vector<std::string>& ids,
                    std::size_t chunkSize, const std::function<void(Statement&)>& row) {
    for (std::size_t start = 0; start < ids.size(); start += chunkSize) {
        const std::size_t count = std::min(chunkSize, ids.size() - start);
        std::string sql(head);
        for (std::size_t i = 0; i < count; ++i)
            sql += i == 0 ? "?" : ",?";
        sql += tail;
        Statement statement = access.prepare(sql);
        int index = 1;
        for (const std::string& value : leading)
            statement.bindText(index++, value);
        for (std::size_t i = 0; i < count; ++i)
            statement.bindText(index++, ids[start + i]);
        while (statement.step())
            row(statement);
    }
}

void forEachIdChunk(Database::Access& access, std::string_view head, std::string_view tail,
                    const std::vector<std::string>& leading, const std::vector<core::AssetID>& ids,
                    std::size_t chunkSize, const std::function<void(Statement&)>& row) {
    std::vector<std::string> raw;
    raw.reserve(ids.size());
    for (const core::AssetID& id : ids)
        raw.push_back(id.rawValue());
    forEachIdChunk(access, head, tail, leading, raw, chunkSize, row);
}

} // namespace quillon::index
