#include "index/db/SqlHelpers.h"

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

} // namespace quillon::index
