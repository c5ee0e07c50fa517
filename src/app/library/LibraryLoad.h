#pragma once

#include "app/library/LibraryState.h"
#include "core/common/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

// Grid position of each clip of `assets`.
using RowIndex = std::unordered_map<core::AssetID, std::size_t>;

// The working state of one load of roots, local to that load.
struct LibraryLoad {
    std::int64_t generation = 0;
    std::string label;
    core::Uuid activity;
    std::vector<std::filesystem::path> uniqueRoots;
    std::vector<std::filesystem::path> reachableRoots;
    AssetIDSet paintedIDs;
    RowIndex rowIndex;
    std::shared_ptr<index::Database> db; // the opened index, until it is published
};

} // namespace quillon::app
