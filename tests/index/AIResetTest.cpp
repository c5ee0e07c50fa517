#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/ai/DatabaseAIReset.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillon::index {
namespace {

using Residue = std::vector<std::pair<std::string, std::int64_t>>;

const std::vector<std::string> kResidueKeys{"ai_reasoning",
                                            "jersey_detections",
                                            "numbered_subjects",
                                            "subject_spans",
                                            "identity_conflicts",
                                            "digest_suggestions",
                                            "subject_links_confirmed",
                                            "subject_links_suggested",
                                            "log_fields_live",
                                            "tags_ai_or_log",
                                            "screen_text_cloud",
                                            "pending_new_subjects_live",
                                            "subject_presence_detections",
                                            "rejected_field_values",
                                            "ai_attempts",
                                            "segments_ai"};

class AIResetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
        for (const auto* id : {kClip, kOther})
            DatabaseAssets(*db).upsert(testing::clip(id), std::chrono::system_clock::now());
    }

    // The rows an AI run leaves for a clip, with their residue count under each key.
    void populate(const std::string& id) {
        const std::string q = "'" + id + "'";
        db->exec("INSERT INTO ai_reasoning (asset_id, profile_id, status, created_at) VALUES (" + q +
                 ", 'p1', 'ok', 1), (" + q + ", 'p2', 'failed', 1), (" + q + ", 'p3', 'ok', 1)");
        db->exec("INSERT INTO jersey_detections (asset_id, t_ms, number, confidence, bbox_x, bbox_y, bbox_w, "
                 "bbox_h) "
                 "VALUES (" +
                 q + ", 0, 7, 1, 0, 0, 1, 1), (" + q + ", 40, 7, 1, 0, 0, 1, 1)");
        db->exec("INSERT INTO numbered_subjects (asset_id, number, confidence, detected_at) VALUES (" + q +
                 ", 7, 1, 1)");
        db->exec("INSERT INTO subject_spans (entity_id, asset_id, from_ms, to_ms, confirmed, created_at, "
                 "updated_at) "
                 "VALUES ('e1', " +
                 q + ", 0, 10, 1, 1, 1)");
        db->exec(
            "INSERT INTO identity_conflicts (asset_id, face_entity_id, jersey_entity_id, face_cluster_id, "
            "jersey_number, created_at, updated_at) VALUES (" +
            q + ", 'f', 'j', 'c', 7, 1, 1)");
        db->exec(
            "INSERT INTO digest_suggestions (project_id, asset_id, field_key, suggested_value, created_at) "
            "VALUES ('pa', " +
            q + ", 'shot', 'wide', 1), ('pb', " + q + ", 'shot', 'tight', 1)");
        db->exec("INSERT INTO subject_links (entity_id, asset_id, confirmed, created_at, updated_at) VALUES "
                 "('e1', " +
                 q + ", 1, 1, 1), ('e2', " + q + ", 0, 1, 1), ('e3', " + q + ", -1, 1, 1)");
        db->exec("INSERT INTO log_fields (asset_id, key, deleted, updated_at) VALUES (" + q +
                 ", 'live', 0, 1), (" + q + ", 'gone', 1, 1)");
        db->exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES (" + q + ", 'a', 'ai', 1), (" +
                 q + ", 'b', 'log', 1), (" + q + ", 'c', 'user', 1)");
        db->exec("INSERT INTO ocr_text (asset_id, text, confidence, detected_at, tier) VALUES (" + q +
                 ", 'cloud', 1, 1, 2), (" + q + ", 'device', 1, 1, 1)");
        db->exec("INSERT INTO pending_new_subjects (id, name, name_lc, asset_id, t_ms, status, created_at, "
                 "updated_at) "
                 "VALUES ('n1' || " +
                 q + ", 'N', 'n', " + q + ", 0, 0, 1, 1), ('n2' || " + q + ", 'M', 'm', " + q +
                 ", 0, 1, 1, 1)");
        db->exec("INSERT INTO subject_presence_detections (entity_id, asset_id, t_ms, source, created_at) "
                 "VALUES ('e1', " +
                 q + ", 0, 'face', 1)");
        db->exec(
            "INSERT INTO rejected_field_values (asset_id, field_key, value, value_lc, rejected_at) VALUES (" +
            q + ", 'shot', 'Wide', 'wide', 1)");
        db->exec(
            "INSERT INTO segments (id, asset_id, t_in_ms, t_out_ms, source, deleted, created_at, updated_at) "
            "VALUES ('s1', " +
            q + ", 0, 5, 'ai', 1, 1, 1), ('s2', " + q + ", 0, 5, 'user', 0, 1, 1)");
    }

    static constexpr const char* kClip = "/vol/cards/../clip.mov";
    static constexpr const char* kOther = "/vol/other.mov";
    std::shared_ptr<Database> db;
};

TEST_F(AIResetFixture, ResidueCountsWhatAnAIRunLeftAndDeletesTakeOnlyTheClipsRows) {
    populate(kClip);
    populate(kOther);
    // Attempts are keyed by path: the id as given and its standardized form both count.
    db->exec(
        "INSERT INTO ai_attempts (path, kind, size, mtime, params_token, outcome, attempted_at) VALUES "
        "('/vol/cards/../clip.mov', 'ocr', 1, 1, 't', 'produced', 1), ('/vol/clip.mov', 'ocr', 1, 1, 't', "
        "'produced', 1), ('/vol/other.mov', 'ocr', 1, 1, 't', 'produced', 1)");
    const core::AssetID clip(kClip);

    const Residue expected{{"ai_reasoning", 3},
                           {"jersey_detections", 2},
                           {"numbered_subjects", 1},
                           {"subject_spans", 1},
                           {"identity_conflicts", 1},
                           {"digest_suggestions", 2},
                           {"subject_links_confirmed", 1},
                           {"subject_links_suggested", 1},
                           {"log_fields_live", 1},
                           {"tags_ai_or_log", 2},
                           {"screen_text_cloud", 1},
                           {"pending_new_subjects_live", 1},
                           {"subject_presence_detections", 1},
                           {"rejected_field_values", 1},
                           {"ai_attempts", 2},
                           {"segments_ai", 1}};
    EXPECT_EQ(DatabaseAIReset(*db).abResetResidue(clip), expected);

    const std::vector<std::pair<std::string, std::int64_t>> deleted{
        {"ai_reasoning", DatabaseAIReset(*db).clearAllReasoning(clip)},
        {"jersey", DatabaseAIReset(*db).clearJerseyEvidence(clip)},
        {"spans", DatabaseAIReset(*db).clearAllSubjectSpans(clip)},
        {"links", DatabaseAIReset(*db).clearSubjectLinks(clip)},
        {"conflicts", DatabaseAIReset(*db).clearIdentityConflicts(clip)},
        {"digest", DatabaseAIReset(*db).clearDigestSuggestions(clip)},
    };
    const std::vector<std::pair<std::string, std::int64_t>> expectedDeleted{
        {"ai_reasoning", 3}, {"jersey", 3}, {"spans", 1}, {"links", 3}, {"conflicts", 1}, {"digest", 2}};
    EXPECT_EQ(deleted, expectedDeleted);

    const auto after = DatabaseAIReset(*db).abResetResidue(clip);
    for (const auto& [key, count] : after) {
        const bool cleared = key == "ai_reasoning" || key == "jersey_detections" ||
                             key == "numbered_subjects" || key == "subject_spans" ||
                             key == "identity_conflicts" || key == "digest_suggestions" ||
                             key.starts_with("subject_links");
        if (cleared) {
            EXPECT_EQ(count, 0) << key;
        }
    }
    // The other clip keeps everything (its one attempt row is under its own path).
    auto otherExpected = expected;
    otherExpected[14].second = 1;
    EXPECT_EQ(DatabaseAIReset(*db).abResetResidue(core::AssetID(kOther)), otherExpected);
}

TEST_F(AIResetFixture, CleanClipAndClosedIndexReportZerosUnderEveryKey) {
    const core::AssetID clip(kClip);
    const auto check = [&](const std::string& label) {
        const auto residue = DatabaseAIReset(*db).abResetResidue(clip);
        ASSERT_EQ(residue.size(), kResidueKeys.size()) << label;
        for (std::size_t i = 0; i < residue.size(); ++i) {
            EXPECT_EQ(residue[i].first, kResidueKeys[i]) << label;
            EXPECT_EQ(residue[i].second, 0) << label << " " << residue[i].first;
        }
        EXPECT_EQ(DatabaseAIReset(*db).clearAllReasoning(clip) +
                      DatabaseAIReset(*db).clearJerseyEvidence(clip) +
                      DatabaseAIReset(*db).clearAllSubjectSpans(clip) +
                      DatabaseAIReset(*db).clearSubjectLinks(clip) +
                      DatabaseAIReset(*db).clearIdentityConflicts(clip) +
                      DatabaseAIReset(*db).clearDigestSuggestions(clip),
                  0)
            << label;
    };
    check("clean clip");
    populate(kClip);
    db->close();
    check("closed index");
}

TEST_F(AIResetFixture, FailuresOfDeletesThrowWhileTheReportOnlyFailsOnAMissingTable) {
    populate(kClip);
    const core::AssetID clip(kClip);

    db->queueForcedStepErrorForTesting(SQLITE_BUSY);
    try {
        DatabaseAIReset(*db).clearAllReasoning(clip);
        ADD_FAILURE() << "a delete whose step fails must throw";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
    EXPECT_EQ(DatabaseAIReset(*db).abResetResidue(clip).front().second, 3) << "nothing was deleted";

    // A jersey clear whose second delete fails keeps the first done and throws.
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_BUSY});
    EXPECT_THROW(DatabaseAIReset(*db).clearJerseyEvidence(clip), DatabaseError);
    const auto residue = DatabaseAIReset(*db).abResetResidue(clip);
    EXPECT_EQ(residue[1], (std::pair<std::string, std::int64_t>{"jersey_detections", 0}));
    EXPECT_EQ(residue[2], (std::pair<std::string, std::int64_t>{"numbered_subjects", 1}));

    db->exec("DROP TABLE identity_conflicts");
    try {
        DatabaseAIReset(*db).abResetResidue(clip);
        ADD_FAILURE() << "a residue count that cannot be prepared must throw";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::prepareFailed);
    }
}

} // namespace
} // namespace quillon::index
