// Migrations 17 to 40 of the index schema, in apply order.
#include "index/db/MigrationsData.h"

namespace quillon::index::detail {

void appendMigrations02(std::vector<Migration>& out) {
    out.push_back({17,
                   "deep probe JSON",
                   {
                       R"sql(ALTER TABLE tech_metadata ADD COLUMN deep_json TEXT)sql",
                   }});
    out.push_back({18,
                   "quick probe JSON",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN basic_json TEXT)sql",
                   }});
    out.push_back({19,
                   "notes",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN notes TEXT)sql",
                   }});
    out.push_back({20,
                   "aesthetic score",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN aesthetic_score REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN aesthetic_is_utility INTEGER)sql",
                   }});
    out.push_back({21,
                   "face embeddings and clusters",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS face_embeddings (
    face_id INTEGER PRIMARY KEY NOT NULL REFERENCES faces(id) ON DELETE CASCADE,
    model TEXT NOT NULL,
    dim INTEGER NOT NULL,
    vector BLOB NOT NULL
))sql",
                       R"sql(CREATE TABLE IF NOT EXISTS face_clusters (
    cluster_id TEXT PRIMARY KEY,
    name TEXT
))sql",
                   }});
    out.push_back({22,
                   "shared-storage residency",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS keelson_status (
    asset_id TEXT PRIMARY KEY,
    ks_instance TEXT NOT NULL,
    ks_inode INTEGER,
    nas_rel_path TEXT,
    residency INTEGER NOT NULL,
    cache_pct REAL NOT NULL DEFAULT 0,
    pinned INTEGER NOT NULL DEFAULT 0,
    upload_state TEXT,
    online INTEGER NOT NULL DEFAULT 1,
    checked_at INTEGER NOT NULL
))sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_ks_inode ON keelson_status(ks_inode))sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_ks_residency ON keelson_status(residency))sql",
                   }});
    out.push_back({23,
                   "content keys",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN content_key TEXT)sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_assets_content_key ON assets(content_key))sql",
                       R"sql(CREATE TABLE IF NOT EXISTS content_key_cache (
    path TEXT PRIMARY KEY,
    size INTEGER NOT NULL,
    mtime REAL NOT NULL,
    content_key TEXT NOT NULL
))sql",
                   }});
    out.push_back({24,
                   "metadata change time",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN metadata_updated_at REAL NOT NULL DEFAULT 0)sql",
                   }});
    out.push_back(
        {25,
         "rosters",
         {
             R"sql(CREATE TABLE IF NOT EXISTS rosters (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    team TEXT,
    sport TEXT,
    season TEXT,
    side TEXT,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE TABLE IF NOT EXISTS roster_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    roster_id TEXT NOT NULL REFERENCES rosters(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    name TEXT NOT NULL,
    position TEXT
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_roster_entries_roster ON roster_entries(roster_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_roster_entries_number ON roster_entries(number))sql",
         }});
    out.push_back(
        {26,
         "log fields",
         {
             R"sql(CREATE TABLE IF NOT EXISTS log_fields (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL DEFAULT '',
    is_array INTEGER NOT NULL DEFAULT 0,
    source TEXT NOT NULL DEFAULT 'user',
    confidence REAL,
    confirmed INTEGER NOT NULL DEFAULT 0,
    deleted INTEGER NOT NULL DEFAULT 0,
    updated_at REAL NOT NULL,
    PRIMARY KEY (asset_id, key)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_log_fields_key_value ON log_fields(key, value))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_log_fields_confirmed ON log_fields(confirmed))sql",
         }});
    out.push_back({27,
                   "tags keyed by source",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS tags_v27 (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    source TEXT NOT NULL,
    confidence REAL,
    applied_at REAL NOT NULL,
    PRIMARY KEY (asset_id, tag, source)
))sql",
                       R"sql(INSERT OR IGNORE INTO tags_v27 (asset_id, tag, source, confidence, applied_at)
SELECT asset_id, tag, source, confidence, applied_at FROM tags)sql",
                       R"sql(DROP TABLE tags)sql",
                       R"sql(ALTER TABLE tags_v27 RENAME TO tags)sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_tags_tag ON tags(tag))sql",
                   }});
    out.push_back({28,
                   "native field provenance",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS native_provenance (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    target TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'user',
    confirmed INTEGER NOT NULL DEFAULT 1,
    updated_at REAL NOT NULL,
    PRIMARY KEY (asset_id, target)
))sql",
                   }});
    out.push_back({29,
                   "AI reasoning",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS ai_reasoning (
    asset_id TEXT NOT NULL,
    profile_id TEXT NOT NULL,
    status TEXT NOT NULL,
    payload TEXT,
    error TEXT,
    model TEXT,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (asset_id, profile_id)
))sql",
                   }});
    out.push_back(
        {30,
         "markers",
         {
             R"sql(CREATE TABLE IF NOT EXISTS markers (
    id TEXT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    t_ms INTEGER NOT NULL,
    duration_ms INTEGER NOT NULL DEFAULT 0,
    color TEXT NOT NULL DEFAULT 'green',
    name TEXT,
    comment TEXT,
    author TEXT,
    source TEXT NOT NULL DEFAULT 'user',
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (asset_id, id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_markers_asset_time ON markers(asset_id, t_ms))sql",
         }});
    out.push_back(
        {31,
         "segments",
         {
             R"sql(CREATE TABLE IF NOT EXISTS segments (
    id TEXT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    t_in_ms INTEGER NOT NULL,
    t_out_ms INTEGER NOT NULL,
    color TEXT NOT NULL DEFAULT 'green',
    name TEXT,
    comment TEXT,
    author TEXT,
    source TEXT NOT NULL DEFAULT 'user',
    fields TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (asset_id, id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_segments_asset_time ON segments(asset_id, t_in_ms))sql",
         }});
    out.push_back(
        {32,
         "entities",
         {
             R"sql(CREATE TABLE IF NOT EXISTS entities (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL DEFAULT 'person',
    name TEXT NOT NULL DEFAULT '',
    aliases TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(ALTER TABLE face_clusters ADD COLUMN entity_id TEXT)sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_face_clusters_entity ON face_clusters(entity_id))sql",
         }});
    out.push_back({33,
                   "embedding normalisation version",
                   {
                       R"sql(ALTER TABLE embeddings ADD COLUMN norm_version INTEGER NOT NULL DEFAULT 0)sql",
                   }});
    out.push_back(
        {34,
         "face embedding normalisation version",
         {
             R"sql(ALTER TABLE face_embeddings ADD COLUMN norm_version INTEGER NOT NULL DEFAULT 0)sql",
         }});
    out.push_back(
        {35,
         "subject anchors and links",
         {
             R"sql(CREATE TABLE IF NOT EXISTS subject_anchors (
    id TEXT PRIMARY KEY,
    entity_id TEXT NOT NULL,
    asset_id TEXT REFERENCES assets(id) ON DELETE SET NULL,
    t_ms INTEGER NOT NULL DEFAULT 0,
    bbox_x REAL NOT NULL DEFAULT 0,
    bbox_y REAL NOT NULL DEFAULT 0,
    bbox_w REAL NOT NULL DEFAULT 1,
    bbox_h REAL NOT NULL DEFAULT 1,
    polarity TEXT NOT NULL DEFAULT 'positive',
    model TEXT NOT NULL DEFAULT '',
    norm_version INTEGER NOT NULL DEFAULT 0,
    vector BLOB,
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_anchors_entity ON subject_anchors(entity_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_anchors_asset ON subject_anchors(asset_id))sql",
             R"sql(CREATE TABLE IF NOT EXISTS subject_links (
    entity_id TEXT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    confirmed INTEGER NOT NULL DEFAULT 0,
    confidence REAL NOT NULL DEFAULT 0,
    best_t_ms INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (entity_id, asset_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_links_asset ON subject_links(asset_id))sql",
         }});
    out.push_back(
        {36,
         "derivation edges",
         {
             R"sql(CREATE TABLE IF NOT EXISTS derivation_edges (
    id TEXT PRIMARY KEY,
    parent_content_key TEXT,
    parent_path TEXT NOT NULL DEFAULT '',
    child_content_key TEXT,
    child_path TEXT NOT NULL DEFAULT '',
    transform_kind TEXT NOT NULL DEFAULT 'copy',
    time_mapping TEXT,
    tool TEXT,
    traveling INTEGER NOT NULL DEFAULT 1,
    deleted INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_derivation_edges_parent_key ON derivation_edges(parent_content_key))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_derivation_edges_child_key ON derivation_edges(child_content_key))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_derivation_edges_parent_path ON derivation_edges(parent_path))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_derivation_edges_child_path ON derivation_edges(child_path))sql",
         }});
    out.push_back({37,
                   "AI raw reply and trace",
                   {
                       R"sql(ALTER TABLE ai_reasoning ADD COLUMN raw_reply TEXT)sql",
                       R"sql(ALTER TABLE ai_reasoning ADD COLUMN trace TEXT)sql",
                   }});
    out.push_back({38,
                   "entity recognition mode",
                   {
                       R"sql(ALTER TABLE entities ADD COLUMN recognition_mode TEXT)sql",
                   }});
    out.push_back(
        {39,
         "project scope of subjects, project members",
         {
             R"sql(ALTER TABLE subject_anchors ADD COLUMN project_id TEXT)sql",
             R"sql(ALTER TABLE subject_links ADD COLUMN project_id TEXT)sql",
             R"sql(CREATE TABLE IF NOT EXISTS project_members (
    project_id TEXT NOT NULL,
    content_key TEXT NOT NULL,
    path_hint TEXT,
    updated_at REAL,
    PRIMARY KEY (project_id, content_key)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_project_members_content_key ON project_members(content_key))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_anchors_project ON subject_anchors(project_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_links_project ON subject_links(project_id))sql",
         }});
    out.push_back({40,
                   "entity jersey binding",
                   {
                       R"sql(ALTER TABLE entities ADD COLUMN jersey_binding TEXT)sql",
                   }});
}

} // namespace quillon::index::detail
