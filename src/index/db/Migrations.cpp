#include "index/db/Migrations.h"

#include "index/db/MigrationsData.h"

#include <algorithm>

namespace quillon::index {

const std::vector<Migration>& Migrations::ordered() {
    static const std::vector<Migration> list = [] {
        std::vector<Migration> out;
        out.reserve(71);
        detail::appendMigrations01(out);
        detail::appendMigrations02(out);
        detail::appendMigrations03(out);
        return out;
    }();
    return list;
}

int Migrations::latestVersion() {
    static const int latest = [] {
        int v = 0;
        for (const Migration& m : ordered())
            v = std::max(v, m.version);
        return v;
    }();
    return latest;
}

} // namespace quillon::index
