// Migrations 1 to 16 of the index schema, in apply order.
#include "index/db/MigrationsData.h"

namespace quillon::index::detail {

void appendMigrations01(std::vector<Migration>& out) {
    out.push_back(
        {1,
         "clips, sidecars, embeddings, faces, transcripts with full text, tags",
         {
             R"sql(CREATE TABLE IF NOT EXISTS assets (
    id TEXT PRIMARY KEY,
    url TEXT NOT NULL,
    kind TEXT NOT NULL,
    size INTEGER NOT NULL,
    created_at REAL,
    modified_at REAL NOT NULL,
    width INTEGER,
    height INTEGER,
    duration_ms INTEGER,
    fps REAL,
    codec TEXT,
    color_space TEXT,
    log_format TEXT,
    hash_xxh3 TEXT,
    indexed_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_url ON assets(url))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_kind ON assets(kind))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_hash ON assets(hash_xxh3))sql",
             R"sql(CREATE TABLE IF NOT EXISTS sidecars (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    path TEXT NOT NULL,
    sha256 TEXT,
    modified_at REAL NOT NULL,
    PRIMARY KEY (asset_id, kind)
))sql",
             R"sql(CREATE TABLE IF NOT EXISTS embeddings (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    t_ms INTEGER NOT NULL DEFAULT 0,
    model TEXT NOT NULL,
    dim INTEGER NOT NULL,
    vector BLOB NOT NULL,
    PRIMARY KEY (asset_id, kind, t_ms)
))sql",
             R"sql(CREATE TABLE IF NOT EXISTS faces (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    cluster_id TEXT NOT NULL,
    t_ms INTEGER NOT NULL,
    bbox_x REAL NOT NULL,
    bbox_y REAL NOT NULL,
    bbox_w REAL NOT NULL,
    bbox_h REAL NOT NULL,
    confidence REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_faces_asset ON faces(asset_id))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_faces_cluster ON faces(cluster_id))sql",
             R"sql(CREATE TABLE IF NOT EXISTS transcripts (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    language TEXT NOT NULL,
    model TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    text TEXT NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_transcripts_asset ON transcripts(asset_id))sql",
             R"sql(CREATE VIRTUAL TABLE IF NOT EXISTS transcripts_fts USING fts5(text, content='transcripts', content_rowid='id'))sql",
             R"sql(CREATE TABLE IF NOT EXISTS tags (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    source TEXT NOT NULL,
    confidence REAL,
    applied_at REAL NOT NULL,
    PRIMARY KEY (asset_id, tag)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tags_tag ON tags(tag))sql",
         }});
    out.push_back({2,
                   "user fields and capture facts on clips",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN title TEXT)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN rating INTEGER)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN color_label TEXT)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN preset_bundle TEXT)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN applied_xmp_at REAL)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN capture_device TEXT)sql",
                       R"sql(ALTER TABLE assets ADD COLUMN capture_date REAL)sql",
                   }});
    out.push_back({3,
                   "transcript full-text triggers",
                   {
                       R"sql(CREATE TRIGGER IF NOT EXISTS transcripts_ai AFTER INSERT ON transcripts BEGIN
    INSERT INTO transcripts_fts(rowid, text) VALUES (new.id, new.text);
END)sql",
                       R"sql(CREATE TRIGGER IF NOT EXISTS transcripts_ad AFTER DELETE ON transcripts BEGIN
    INSERT INTO transcripts_fts(transcripts_fts, rowid, text) VALUES ('delete', old.id, old.text);
END)sql",
                       R"sql(CREATE TRIGGER IF NOT EXISTS transcripts_au AFTER UPDATE ON transcripts BEGIN
    INSERT INTO transcripts_fts(transcripts_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO transcripts_fts(rowid, text) VALUES (new.id, new.text);
END)sql",
                   }});
    out.push_back(
        {4,
         "jersey numbers per clip",
         {
             R"sql(CREATE TABLE IF NOT EXISTS numbered_subjects (
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    confidence REAL NOT NULL,
    frames_seen INTEGER NOT NULL DEFAULT 1,
    detected_at REAL NOT NULL,
    PRIMARY KEY (asset_id, number)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subjects_number ON numbered_subjects(number))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_subjects_asset ON numbered_subjects(asset_id))sql",
         }});
    out.push_back(
        {5,
         "shot framing",
         {
             R"sql(CREATE TABLE IF NOT EXISTS frame_analysis (
    asset_id TEXT PRIMARY KEY REFERENCES assets(id) ON DELETE CASCADE,
    framing TEXT NOT NULL,
    in_motion INTEGER NOT NULL DEFAULT 0,
    body_count INTEGER NOT NULL DEFAULT 0,
    median_body_area REAL NOT NULL DEFAULT 0,
    detected_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_frame_analysis_framing ON frame_analysis(framing))sql",
         }});
    out.push_back({6,
                   "tag and rating indexes",
                   {
                       R"sql(CREATE INDEX IF NOT EXISTS idx_tags_asset_source ON tags(asset_id, source))sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_tags_source_tag ON tags(source, tag))sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_tags_tag_nocase ON tags(tag COLLATE NOCASE))sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_assets_rating ON assets(rating))sql",
                   }});
    out.push_back(
        {7,
         "on-screen text with full text",
         {
             R"sql(CREATE TABLE IF NOT EXISTS ocr_text (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
    t_ms INTEGER NOT NULL DEFAULT 0,
    text TEXT NOT NULL,
    confidence REAL NOT NULL,
    frames_seen INTEGER NOT NULL DEFAULT 1,
    detected_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_ocr_text_asset ON ocr_text(asset_id))sql",
             R"sql(CREATE VIRTUAL TABLE IF NOT EXISTS ocr_text_fts USING fts5(text, content='ocr_text', content_rowid='id'))sql",
             R"sql(CREATE TRIGGER IF NOT EXISTS ocr_text_ai AFTER INSERT ON ocr_text BEGIN
    INSERT INTO ocr_text_fts(rowid, text) VALUES (new.id, new.text);
END)sql",
             R"sql(CREATE TRIGGER IF NOT EXISTS ocr_text_ad AFTER DELETE ON ocr_text BEGIN
    INSERT INTO ocr_text_fts(ocr_text_fts, rowid, text) VALUES ('delete', old.id, old.text);
END)sql",
             R"sql(CREATE TRIGGER IF NOT EXISTS ocr_text_au AFTER UPDATE ON ocr_text BEGIN
    INSERT INTO ocr_text_fts(ocr_text_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO ocr_text_fts(rowid, text) VALUES (new.id, new.text);
END)sql",
         }});
    out.push_back({8,
                   "log-curve override",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN log_override TEXT)sql",
                   }});
    out.push_back({9,
                   "log-curve detection cache",
                   {
                       R"sql(CREATE TABLE IF NOT EXISTS log_detection (
    asset_id TEXT PRIMARY KEY REFERENCES assets(id) ON DELETE CASCADE,
    is_log INTEGER NOT NULL DEFAULT 0,
    confidence REAL NOT NULL DEFAULT 0,
    black_floor REAL NOT NULL DEFAULT 0,
    white_ceiling REAL NOT NULL DEFAULT 1,
    flavor TEXT,
    detected_at REAL NOT NULL
))sql",
                   }});
    out.push_back(
        {10,
         "ingest manifest",
         {
             R"sql(CREATE TABLE IF NOT EXISTS ingest_manifest (
    id INTEGER PRIMARY KEY NOT NULL,
    identity_key TEXT NOT NULL,
    fp_hash TEXT NOT NULL,
    size INTEGER NOT NULL,
    relative_path TEXT,
    card_uuid TEXT,
    card_label TEXT,
    destination_id TEXT NOT NULL,
    destination_path TEXT,
    full_hash TEXT,
    hash_algo TEXT,
    verified_at REAL NOT NULL,
    UNIQUE (identity_key, destination_id)
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_manifest_identity ON ingest_manifest(identity_key))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_manifest_card ON ingest_manifest(card_uuid))sql",
         }});
    out.push_back(
        {11,
         "ingest manifest destination index",
         {
             R"sql(CREATE INDEX IF NOT EXISTS idx_manifest_destpath ON ingest_manifest(destination_path))sql",
         }});
    out.push_back(
        {12,
         "deep technical metadata",
         {
             R"sql(CREATE TABLE IF NOT EXISTS tech_metadata (
    asset_id TEXT PRIMARY KEY,
    container TEXT,
    bit_depth INTEGER,
    chroma TEXT,
    pixel_format TEXT,
    scan_type TEXT,
    video_bitrate INTEGER,
    codec_profile TEXT,
    codec_level INTEGER,
    color_primaries TEXT,
    color_transfer TEXT,
    color_matrix TEXT,
    color_range TEXT,
    hdr_type TEXT,
    audio_codec TEXT,
    audio_sample_rate INTEGER,
    audio_channels INTEGER,
    audio_layout TEXT,
    audio_bit_depth INTEGER,
    audio_language TEXT,
    has_audio INTEGER,
    tc_start TEXT,
    tc_dropframe INTEGER,
    reel TEXT,
    camera_make TEXT,
    camera_model TEXT,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_chroma ON tech_metadata(chroma))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_bit_depth ON tech_metadata(bit_depth))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_hdr_type ON tech_metadata(hdr_type))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_color_transfer ON tech_metadata(color_transfer))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_audio_channels ON tech_metadata(audio_channels))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_reel ON tech_metadata(reel))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_camera_make ON tech_metadata(camera_make))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_camera_model ON tech_metadata(camera_model))sql",
         }});
    out.push_back(
        {13,
         "still camera facts",
         {
             R"sql(CREATE TABLE IF NOT EXISTS still_exif (
    asset_id TEXT PRIMARY KEY,
    camera_make TEXT,
    camera_model TEXT,
    lens TEXT,
    f_number REAL,
    iso INTEGER,
    focal_length_mm REAL,
    exposure_seconds REAL,
    capture_date REAL,
    latitude REAL,
    longitude REAL,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_iso ON still_exif(iso))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_f_number ON still_exif(f_number))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_focal_length_mm ON still_exif(focal_length_mm))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_lens ON still_exif(lens))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_camera_make ON still_exif(camera_make))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_still_camera_model ON still_exif(camera_model))sql",
         }});
    out.push_back(
        {14,
         "video exposure facts",
         {
             R"sql(CREATE TABLE IF NOT EXISTS video_exposure (
    asset_id TEXT PRIMARY KEY,
    vendor TEXT,
    iso INTEGER,
    exposure_index INTEGER,
    shutter_angle REAL,
    shutter_speed_seconds REAL,
    f_stop REAL,
    t_stop REAL,
    white_balance_kelvin INTEGER,
    tint REAL,
    lens TEXT,
    focal_length_mm REAL,
    reel TEXT,
    scene TEXT,
    shot TEXT,
    take TEXT,
    updated_at REAL NOT NULL
))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_iso ON video_exposure(iso))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_f_stop ON video_exposure(f_stop))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_shutter_angle ON video_exposure(shutter_angle))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_lens ON video_exposure(lens))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_reel ON video_exposure(reel))sql",
         }});
    out.push_back({15,
                   "review flag",
                   {
                       R"sql(ALTER TABLE assets ADD COLUMN review_flag INTEGER)sql",
                       R"sql(CREATE INDEX IF NOT EXISTS idx_assets_review_flag ON assets(review_flag))sql",
                   }});
    out.push_back(
        {16,
         "facet indexes",
         {
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_codec ON assets(codec))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_fps ON assets(fps))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_log_format ON assets(log_format))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_size ON assets(size))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_duration_ms ON assets(duration_ms))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_width ON assets(width))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_height ON assets(height))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_capture_date ON assets(capture_date))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_assets_modified_at ON assets(modified_at))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_container ON tech_metadata(container))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_audio_codec ON tech_metadata(audio_codec))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_audio_sample_rate ON tech_metadata(audio_sample_rate))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_audio_layout ON tech_metadata(audio_layout))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_color_primaries ON tech_metadata(color_primaries))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_color_range ON tech_metadata(color_range))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_pixel_format ON tech_metadata(pixel_format))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_scan_type ON tech_metadata(scan_type))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_video_bitrate ON tech_metadata(video_bitrate))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_tech_audio_bit_depth ON tech_metadata(audio_bit_depth))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_scene ON video_exposure(scene))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_shot ON video_exposure(shot))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_video_exposure_take ON video_exposure(take))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_frame_analysis_in_motion ON frame_analysis(in_motion))sql",
             R"sql(CREATE INDEX IF NOT EXISTS idx_frame_analysis_body_count ON frame_analysis(body_count))sql",
         }});
}

} // namespace quillon::index::detail
