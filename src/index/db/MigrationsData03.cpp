// Migrations from 41 to the newest, in apply order (62 precedes 60; 76, 75 and 74 precede 77).
#include "index/db/MigrationsData.h"

namespace quillon::index::detail {

void appendMigrations03(std::vector<Migration>& out) {
    out.push_back(
        {41,
         "jersey detections and identity conflicts",
         {
             R"sql(CREATE TABLE IF NOT EXISTS jersey_detections (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    t_ms INTEGER NOT NULL,
    number INTEGER NOT NULL,
    confidence REAL NOT NULL,
    bbox_x REAL NOT NULL,
    bbox_y REAL NOT NULL,
    bbox_w REAL NOT NULL,
    bbox_h REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_jersey_detections_asset ON jersey_detections(asset_id))sql",
             R"sql(CREATE TABLE IF NOT EXISTS identity_conflicts (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    face_entity_id TEXT NOT NULL,
    jersey_entity_id TEXT NOT NULL,
    face_cluster_id TEXT NOT NULL,
    face_id INTEGER NOT NULL DEFAULT 0,
    jersey_number INTEGER NOT NULL,
    t_ms INTEGER NOT NULL DEFAULT 0,
    face_bbox_x REAL NOT NULL DEFAULT 0,
    face_bbox_y REAL NOT NULL DEFAULT 0,
    face_bbox_w REAL NOT NULL DEFAULT 0,
    face_bbox_h REAL NOT NULL DEFAULT 0,
    jersey_bbox_x REAL NOT NULL DEFAULT 0,
    jersey_bbox_y REAL NOT NULL DEFAULT 0,
    jersey_bbox_w REAL NOT NULL DEFAULT 0,
    jersey_bbox_h REAL NOT NULL DEFAULT 0,
    resolved INTEGER NOT NULL DEFAULT 0,
    resolution_entity_id TEXT,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    PRIMARY KEY (asset_id, face_entity_id, jersey_entity_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_identity_conflicts_asset ON identity_conflicts(asset_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_identity_conflicts_unresolved ON identity_conflicts(resolved))sql",
         }});
    out.push_back(
        {42,
         "pending subject anchors",
         {
             R"sql(ALTER TABLE subject_anchors ADD COLUMN pending INTEGER NOT NULL DEFAULT 0)sql",
             R"sql(ALTER TABLE subject_anchors ADD COLUMN source TEXT NOT NULL DEFAULT '')sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_anchors_pending ON subject_anchors(pending))sql",
         }});
    out.push_back(
        {43,
         "on-screen text tier and engine",
         {
             R"sql(ALTER TABLE ocr_text ADD COLUMN tier INTEGER NOT NULL DEFAULT 1)sql",
             R"sql(ALTER TABLE ocr_text ADD COLUMN engine TEXT)sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_ocr_text_asset_tier ON ocr_text(asset_id, tier))sql",
         }});
    out.push_back(
        {44,
         "project digest",
         {
             R"sql(CREATE TABLE IF NOT EXISTS project_digest (
    project_id TEXT PRIMARY KEY,
    raw_reply TEXT NOT NULL,
    model TEXT,
    created_at INTEGER NOT NULL
))sql",
             R"sql(CREATE TABLE IF NOT EXISTS digest_suggestions (
    project_id TEXT NOT NULL,
    asset_id TEXT NOT NULL,
    field_key TEXT NOT NULL,
    current_value TEXT,
    suggested_value TEXT NOT NULL,
    why TEXT,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (project_id, asset_id, field_key)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_digest_suggestions_asset ON digest_suggestions(asset_id))sql",
         }});
    out.push_back(
        {45,
         "subject spans",
         {
             R"sql(CREATE TABLE IF NOT EXISTS subject_spans (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    entity_id TEXT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    from_ms INTEGER NOT NULL,
    to_ms INTEGER NOT NULL,
    confidence REAL NOT NULL DEFAULT 0,
    sources TEXT NOT NULL DEFAULT '',
    confirmed INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_spans_entity_asset ON subject_spans(entity_id, asset_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_spans_asset ON subject_spans(asset_id))sql",
         }});
    out.push_back({46,
                   "AI reset markers",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS ai_reset_markers (
    asset_id TEXT PRIMARY KEY,
    reset_at INTEGER NOT NULL
))sql",
                   }});
    out.push_back(
        {47,
         "timecode start in milliseconds",
         {
             R"sql(ALTER TABLE tech_metadata ADD COLUMN tc_start_ms INTEGER)sql",
             R"sql(ALTER TABLE tech_metadata ADD COLUMN tc_rate REAL)sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_tc_start_ms ON tech_metadata(tc_start_ms))sql",
         }});
    out.push_back(
        {48,
         "pending new subjects",
         {
             R"sql(CREATE TABLE IF NOT EXISTS pending_new_subjects (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    name_lc TEXT NOT NULL,
    jersey_number INTEGER,
    jersey_scope TEXT,
    asset_id TEXT NOT NULL,
    t_ms INTEGER NOT NULL,
    bbox_x REAL NOT NULL DEFAULT 0,
    bbox_y REAL NOT NULL DEFAULT 0,
    bbox_w REAL NOT NULL DEFAULT 0,
    bbox_h REAL NOT NULL DEFAULT 0,
    confidence REAL NOT NULL DEFAULT 0,
    source TEXT NOT NULL DEFAULT '',
    project_id TEXT,
    status INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL,
    UNIQUE (name_lc, asset_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_pending_new_subjects_status ON pending_new_subjects(status, project_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_pending_new_subjects_asset ON pending_new_subjects(asset_id))sql",
         }});
    out.push_back({49,
                   "AI provider",
                   {
                       R"sql(ALTER TABLE ai_reasoning ADD COLUMN provider TEXT)sql",
                   }});
    out.push_back({50,
                   "AI sampled frames",
                   {
                       R"sql(ALTER TABLE ai_reasoning ADD COLUMN sampled_frames TEXT)sql",
                   }});
    out.push_back({51,
                   "pending subject kind",
                   {
                       R"sql(ALTER TABLE pending_new_subjects ADD COLUMN kind TEXT)sql",
                   }});
    out.push_back(
        {52,
         "rejected field values",
         {
             R"sql(CREATE TABLE IF NOT EXISTS rejected_field_values (
    asset_id TEXT NOT NULL,
    field_key TEXT NOT NULL,
    value TEXT NOT NULL,
    value_lc TEXT NOT NULL,
    rejected_at REAL NOT NULL,
    PRIMARY KEY (asset_id, field_key, value_lc)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_rejected_field_values_asset ON rejected_field_values(asset_id, rejected_at))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_rejected_field_values_field_value ON rejected_field_values(field_key, value_lc))sql",
         }});
    out.push_back(
        {53,
         "multicam stacks",
         {
             R"sql(CREATE TABLE IF NOT EXISTS multicam_stacks (
    id TEXT PRIMARY KEY,
    confidence REAL NOT NULL DEFAULT 0,
    provenance TEXT NOT NULL DEFAULT 'audio',
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE TABLE IF NOT EXISTS stack_members (
    stack_id TEXT NOT NULL REFERENCES multicam_stacks(id) ON DELETE CASCADE,
    asset_id TEXT NOT NULL,
    content_key TEXT,
    offset_ms REAL NOT NULL DEFAULT 0,
    drift_ppm REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (stack_id, asset_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_stack_members_asset ON stack_members(asset_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_stack_members_content_key ON stack_members(content_key))sql",
         }});
    out.push_back({54,
                   "stack member confidence",
                   {
                       R"sql(ALTER TABLE stack_members ADD COLUMN confidence REAL NOT NULL DEFAULT 0)sql",
                       R"sql(ALTER TABLE stack_members ADD COLUMN tc_disagreement_ms REAL)sql",
                   }});
    out.push_back({55,
                   "stack member AI verdict",
                   {
                       R"sql(ALTER TABLE stack_members ADD COLUMN ai_verdict TEXT)sql",
                       R"sql(ALTER TABLE stack_members ADD COLUMN ai_verdict_reason TEXT)sql",
                   }});
    out.push_back({56,
                   "derivative completions",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS derivative_completions (
    path TEXT NOT NULL,
    kind TEXT NOT NULL,
    size INTEGER NOT NULL,
    mtime REAL NOT NULL,
    params_token TEXT NOT NULL,
    artifact_filename TEXT NOT NULL,
    completed_at REAL NOT NULL,
    PRIMARY KEY (path, kind)
))sql",
                   }});
    out.push_back({57,
                   "AI attempts",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS ai_attempts (
    path TEXT NOT NULL,
    kind TEXT NOT NULL,
    size INTEGER NOT NULL,
    mtime REAL NOT NULL,
    params_token TEXT NOT NULL,
    outcome TEXT NOT NULL,
    attempted_at REAL NOT NULL,
    PRIMARY KEY (path, kind)
))sql",
                   }});
    out.push_back(
        {58,
         "recycle-bin items",
         {
             R"sql(CREATE TABLE IF NOT EXISTS bin_items (
    original_path TEXT PRIMARY KEY,
    content_key TEXT,
    size_bytes INTEGER,
    mtime REAL,
    filename TEXT NOT NULL,
    tier TEXT NOT NULL,
    staged_path TEXT,
    binned_at REAL NOT NULL,
    purged_at REAL,
    reason TEXT,
    device TEXT NOT NULL,
    note TEXT
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_bin_items_tier ON bin_items(tier))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_bin_items_content_key ON bin_items(content_key))sql",
         }});
    out.push_back({59,
                   "scene detection cache",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS scene_detect_passes (
    content_key TEXT NOT NULL,
    params_token TEXT NOT NULL,
    outcome TEXT NOT NULL,
    frame_count INTEGER NOT NULL,
    mean_mafd REAL NOT NULL,
    p99_score REAL NOT NULL,
    max_score REAL NOT NULL,
    duration_ms INTEGER NOT NULL,
    elapsed_seconds REAL NOT NULL,
    detected_at REAL NOT NULL,
    PRIMARY KEY (content_key, params_token)
))sql",
                       R"sql(CREATE TABLE IF NOT EXISTS scene_scores (
    content_key TEXT NOT NULL,
    params_token TEXT NOT NULL,
    t_ms INTEGER NOT NULL,
    score REAL NOT NULL,
    mafd REAL NOT NULL,
    PRIMARY KEY (content_key, params_token, t_ms)
))sql",
                   }});
    out.push_back(
        {62,
         "virtual clips",
         {
             R"sql(CREATE TABLE IF NOT EXISTS virtual_clips (
    id TEXT PRIMARY KEY,
    parent_id TEXT NOT NULL,
    segment_id TEXT NOT NULL,
    t_in_ms INTEGER NOT NULL,
    t_out_ms INTEGER NOT NULL,
    parent_content_key TEXT,
    authored_parent_content_key TEXT,
    name TEXT,
    created_at REAL NOT NULL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_virtual_clips_parent ON virtual_clips(parent_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_virtual_clips_ref ON virtual_clips(parent_content_key, t_in_ms, t_out_ms))sql",
         }});
    out.push_back({60,
                   "reframe",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN reframe TEXT)sql",
                   }});
    out.push_back(
        {64,
         "edited-master verdicts",
         {
             R"sql(CREATE TABLE IF NOT EXISTS keystone_verdicts (
    content_key TEXT NOT NULL,
    params_token TEXT NOT NULL,
    subtype TEXT NOT NULL,
    standing TEXT NOT NULL,
    cut_count INTEGER NOT NULL,
    cuts_per_minute REAL NOT NULL,
    speech_coverage REAL,
    duration_ms INTEGER NOT NULL,
    bits_per_second REAL,
    cost_class TEXT NOT NULL,
    confidence REAL NOT NULL,
    evidence TEXT NOT NULL,
    decided_at REAL NOT NULL,
    PRIMARY KEY (content_key, params_token)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_keystone_verdicts_standing ON keystone_verdicts(standing))sql",
         }});
    out.push_back(
        {65,
         "subject presence detections",
         {
             R"sql(CREATE TABLE IF NOT EXISTS subject_presence_detections (
    entity_id TEXT NOT NULL,
    asset_id TEXT NOT NULL,
    t_ms INTEGER NOT NULL,
    source TEXT NOT NULL,
    confidence REAL NOT NULL DEFAULT 0,
    polarity INTEGER NOT NULL DEFAULT 1,
    created_at REAL NOT NULL,
    PRIMARY KEY (entity_id, asset_id, t_ms, source)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_presence_det_asset ON subject_presence_detections(asset_id))sql",
             R"sql(ALTER TABLE subject_spans ADD COLUMN established TEXT NOT NULL DEFAULT '')sql",
         }});
    out.push_back({70,
                   "recycle-bin volume root",
                   {
                       R"sql(ALTER TABLE bin_items ADD COLUMN volume_root TEXT NOT NULL DEFAULT '')sql",
                   }});
    out.push_back({71,
                   "per-field clocks",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN rating_clock REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN color_label_clock REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN review_flag_clock REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN title_clock REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN notes_clock REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN tags_clock REAL)sql",
                   }});
    out.push_back({72,
                   "recycle-bin restore time",
                   {
                       R"sql(ALTER TABLE bin_items ADD COLUMN restored_at REAL)sql",
                   }});
    out.push_back({73,
                   "segment confidences",
                   {
                       R"sql(ALTER TABLE segments ADD COLUMN confidence REAL)sql",
                       R"sql(ALTER TABLE segments ADD COLUMN boundary_confidence REAL)sql",
                   }});
    out.push_back(
        {76,
         "subject link and entity name indexes",
         {
             R"sql(CREATE INDEX IF NOT EXISTS idx_subject_links_entity ON subject_links(entity_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_entities_name_nocase ON entities(name COLLATE NOCASE))sql",
         }});
    out.push_back({75,
                   "log field profile",
                   {
                       R"sql(ALTER TABLE log_fields ADD COLUMN profile_id TEXT)sql",
                   }});
    out.push_back(
        {74,
         "AI segment decisions",
         {
             R"sql(CREATE TABLE IF NOT EXISTS ai_segment_decisions (
    asset_id TEXT NOT NULL,
    segment_id TEXT NOT NULL,
    verdict TEXT NOT NULL,
    proposed_t_in_ms INTEGER NOT NULL,
    proposed_t_out_ms INTEGER NOT NULL,
    resolved_t_in_ms INTEGER NOT NULL,
    resolved_t_out_ms INTEGER NOT NULL,
    proposed_confidence REAL,
    proposed_boundary_confidence REAL,
    model TEXT,
    provider TEXT,
    decided_at REAL NOT NULL,
    PRIMARY KEY (asset_id, segment_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_ai_segment_decisions_asset_verdict ON ai_segment_decisions(asset_id, verdict))sql",
         }});
    out.push_back({77,
                   "AI attempt dispatch state",
                   {
                       R"sql(ALTER TABLE ai_attempts ADD COLUMN state TEXT)sql",
                       R"sql(ALTER TABLE ai_attempts ADD COLUMN engine TEXT)sql",
                       R"sql(ALTER TABLE ai_attempts ADD COLUMN run_ref TEXT)sql",
                       R"sql(ALTER TABLE ai_attempts ADD COLUMN detail TEXT)sql",
                       R"sql(ALTER TABLE ai_attempts ADD COLUMN updated_at REAL)sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_ai_attempts_run_ref ON ai_attempts(run_ref))sql",
                   }});
}

} // namespace quillon::index::detail
