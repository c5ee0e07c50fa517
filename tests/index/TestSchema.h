#pragma once

#include "index/db/Migrations.h"

#include <vector>

namespace quillon::index::testing {

// A small schema for tests of the connection and its rows: the clip table with the columns its
// operations read, and one dependent table.
inline const std::vector<Migration>& clipTableMigrations() {
    static const std::vector<Migration> list{
        {1,
         "clips",
         {"CREATE TABLE IF NOT EXISTS assets (id TEXT PRIMARY KEY, url TEXT NOT NULL, kind TEXT NOT NULL, "
          "size INTEGER NOT NULL, created_at REAL, modified_at REAL NOT NULL, indexed_at REAL NOT NULL, "
          "title TEXT, rating INTEGER, review_flag INTEGER, content_key TEXT)",
          "CREATE INDEX IF NOT EXISTS idx_assets_content_key ON assets(content_key)"}},
        {2,
         "tags",
         {"CREATE TABLE IF NOT EXISTS tags (asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE, "
          "tag TEXT NOT NULL, PRIMARY KEY (asset_id, tag))"}},
    };
    return list;
}

} // namespace quillon::index::testing
