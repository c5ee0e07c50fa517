#pragma once

#include "core/palette/LookupTable.h"

#include <utility>
#include <vector>

namespace quillon::app::test {

// A lookup table "roster" whose "no" column is the code and "name" column the value.
inline core::LookupTable codeTable(std::vector<core::LookupTable::Row> rows) {
    core::LookupTable::Init init;
    init.id = "roster";
    init.name = "Roster";
    init.codeColumn = "no";
    init.valueColumn = "name";
    init.rows = std::move(rows);
    return core::LookupTable(std::move(init));
}

} // namespace quillon::app::test
