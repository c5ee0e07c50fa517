#pragma once

#include "index/db/Migrations.h"

#include <vector>

namespace quillon::index::detail {

// The migration list in three ranges; each appends its migrations in apply order.
void appendMigrations01(std::vector<Migration>& out);
void appendMigrations02(std::vector<Migration>& out);
void appendMigrations03(std::vector<Migration>& out);

} // namespace quillon::index::detail
