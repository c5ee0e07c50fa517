#pragma once

#include "index/db/Database.h"
#include "index/db/Statement.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// SQL text and schema reads shared by every table of the index. Each runs on the connection of the
// Access it is given.

// The name in double quotes, each quote inside doubled: an identifier, never SQL.
std::string quotedIdentifier(std::string_view name);

// The table's column names in column order; empty when there is no such table. `schema` none: the
// first table of that name in the connection's search order. A failed read throws.
std::vector<std::string> tableColumns(Database::Access& access, std::string_view table,
                                      const std::optional<std::string>& schema = std::nullopt);

// Whether the table (the first of that name in the connection's search order) has the column. A
// failed read throws.
bool tableHasColumn(Database::Access& access, std::string_view table, std::string_view column);

// Whether the main schema holds a table of that name. A failed read throws.
bool tableExists(Database::Access& access, std::string_view name);

} // namespace quillon::index
