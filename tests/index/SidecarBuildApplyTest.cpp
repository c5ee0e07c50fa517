#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "index/db/IndexReadHealth.h"
#include "index/SidecarTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/format/VectorMath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillon::index {
namespace {

using sidecar::QuillJSON;
using Kind = DatabaseError::Kind;

constexpr double kNow = 1'800'000'000;
constexpr double kClipMTime = 1'700'000'000.1; // testing::clip(path, 100)

class SidecarBuildApplyTest : public testing::IndexFixture {
protected:
    void SetUp() override {
        openIndex(testing::fixedClock(kNow));
        for (const auto& id : {a, b})
            DatabaseAssets(*db).upsert(testing::clip(id.rawValue()), Database::Clock::now());
        IndexReadHealth::shared().resetForTesting();
    }

    // Everything the apply can write, for "nothing changed" checks.
    std::string dump() {
        std::string out;
        for (const char* q :
             {"SELECT * FROM assets ORDER BY id",
              "SELECT asset_id, kind, t_ms, model, dim, hex(vector) FROM embeddings "
              "ORDER BY 1, 2, 3",
              "SELECT asset_id, tag, source FROM tags ORDER BY 1, 2, 3", "SELECT * FROM faces ORDER BY id",
              "SELECT * FROM transcripts ORDER BY id", "SELECT * FROM ocr_text ORDER BY id",
              "SELECT * FROM frame_analysis ORDER BY 1", "SELECT * FROM numbered_subjects ORDER BY 1, 2",
              "SELECT * FROM markers ORDER BY 1, 2", "SELECT * FROM segments ORDER BY 1, 2",
              "SELECT * FROM log_fields ORDER BY 1, 2", "SELECT * FROM content_key_cache ORDER BY 1",
              "SELECT * FROM subject_spans ORDER BY id", "SELECT * FROM derivation_edges ORDER BY id",
              "SELECT * FROM ai_reasoning ORDER BY 1, 2", "SELECT * FROM native_provenance ORDER BY 1, 2"})
            out += std::string(q) + "\n" + rows(q);
        return out;
    }

    double stamp(const core::AssetID& id) {
        return std::stod(rows("SELECT metadata_updated_at FROM assets WHERE id = '" + id.rawValue() + "'"));
    }

    // A clip with something in every block.
    void fillRich(const core::AssetID& id) {
        const std::string i = "'" + id.rawValue() + "'";
        sql("UPDATE assets SET width = 1920, height = 1080, fps = 25, codec = 'h264', hash_xxh3 = 'abc', "
            "rating = 4, title = 'T', notes = 'N', color_label = 'red', review_flag = 1, log_override = "
            "'slog3', "
            "rating_clock = 100, title_clock = 101, aesthetic_score = 0.5, aesthetic_is_utility = 0, "
            "reframe = '{\"mirrored\":true,\"rotation\":90,\"updated_at\":7}' WHERE id = " +
            i);
        sql("INSERT INTO embeddings (asset_id, kind, t_ms, model, dim, vector) VALUES (" + i +
            ", 'global', 0, 'm', 1, x'0000803F'), (" + i +
            ", 'scene', 2000, 'm', 2, x'0000803F00000040'), (" + i + ", 'scene', 1000, 'm', 1, x'00000040')");
        sql("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES (" + i + ", 'b', 'ai', 1), (" + i +
            ", 'a', 'ai', 1), (" + i + ", 'kw', 'user', 1)");
        sql("INSERT INTO faces (asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, confidence) "
            "VALUES (" +
            i + ", 'c1', 40, 0.1, 0.2, 0.3, 0.4, 0.9)");
        sql("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES (" + i +
            ", 'en', 'w', 500, 900, 'two'), (" + i + ", 'en', 'w', 0, 400, 'one')");
        sql("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at, tier) VALUES "
            "(" +
            i + ", 10, 'SIGN', 0.7, 1, 50, 1)");
        sql("INSERT INTO frame_analysis (asset_id, framing, in_motion, body_count, median_body_area, "
            "detected_at) "
            "VALUES (" +
            i + ", 'wide', 1, 2, 0.25, 50)");
        sql("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) VALUES "
            "(" +
            i + ", 23, 0.8, 3, 50)");
        sql("INSERT INTO ai_reasoning (asset_id, profile_id, status, payload, model, created_at) VALUES (" +
            i + ", 'p1', 'ok', '{\"rationale\":\"why\"}', 'gpt', 60)");
        sql("INSERT INTO markers (id, asset_id, t_ms, color, name, created_at, updated_at) VALUES ('m1', " +
            i + ", 300, 'blue', 'mark', 1, 2)");
        sql("INSERT INTO segments (id, asset_id, t_in_ms, t_out_ms, color, name, source, created_at, "
            "updated_at) "
            "VALUES ('s1', " +
            i + ", 0, 1000, 'green', 'seg', 'user', 1, 3)");
        sql("INSERT INTO log_fields (asset_id, key, value, source, confirmed, updated_at) VALUES (" + i +
            ", 'scene', '12', 'user', 1, 5)");
        sql("INSERT INTO native_provenance (asset_id, target, source, confirmed, updated_at) VALUES (" + i +
            ", 'rating', 'ai', 0, 8)");
    }

    core::AssetID a{"/v/a.mov"};
    core::AssetID b{"/v/b.mov"};
};

// --- build ------------------------------------------------------------------------------------------

TEST_F(SidecarBuildApplyTest, ScannedClipCarriesOnlyTheMediaBlock) {
    const QuillJSON doc = quill().buildQuillJSON(a);
    EXPECT_EQ(doc.media.filename, "a.mov");
    EXPECT_EQ(doc.media.type, "video");
    EXPECT_FALSE(doc.media.sizeBytes); // no content key: the file identity does not travel
    EXPECT_FALSE(doc.media.modifiedAt);
    EXPECT_FALSE(doc.ai);
    EXPECT_FALSE(doc.user);
    EXPECT_FALSE(doc.assertions);
    EXPECT_EQ(core::unixSeconds(doc.indexedAt), kNow);

    sql("UPDATE assets SET content_key = 'ck', codec = '' WHERE id = '/v/a.mov'");
    const QuillJSON keyed = quill().buildQuillJSON(a);
    EXPECT_EQ(keyed.media.contentKey, "ck");
    EXPECT_EQ(keyed.media.sizeBytes, 100);
    EXPECT_DOUBLE_EQ(keyed.media.modifiedAt.value_or(0), kClipMTime);
    EXPECT_EQ(keyed.media.codec, ""); // an empty codec travels as an empty text
}

TEST_F(SidecarBuildApplyTest, BuildFailsForAMissingClipAndAClosedIndex) {
    try {
        quill().buildQuillJSON(core::AssetID("/v/none.mov"));
        FAIL() << "built a document for a clip without a row";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), Kind::noDataForRow);
    }
    db->close();
    try {
        quill().buildQuillJSON(a);
        FAIL() << "built on a closed index";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), Kind::execFailed);
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.sql(), "buildQuillJSON");
    }
}

TEST_F(SidecarBuildApplyTest, UserBlockOmissionsAndFieldClocks) {
    sql("UPDATE assets SET rating_clock = 42, tags_clock = 1e999, title = '', notes = '', color_label = '', "
        "log_override = '' WHERE id = '/v/a.mov'");
    const QuillJSON doc = quill().buildQuillJSON(a);
    ASSERT_TRUE(doc.user);
    sidecar::UserBlock expected;
    expected.fieldClocks = std::map<std::string, double>{{"rating", 42}}; // the infinite clock is left out
    EXPECT_EQ(*doc.user, expected);
}

TEST_F(SidecarBuildApplyTest, AIBlockFromTheAnalysisRows) {
    fillRich(a);
    const QuillJSON doc = quill().buildQuillJSON(a);
    ASSERT_TRUE(doc.ai);
    const auto& ai = *doc.ai;
    EXPECT_EQ(ai.imageEmbeddingGlobal, sidecar::VectorMath::encodeBase64({1.0f}));
    ASSERT_TRUE(ai.sceneEmbeddings);
    ASSERT_EQ(ai.sceneEmbeddings->size(), 2u);
    EXPECT_EQ((*ai.sceneEmbeddings)[0].tMs, 1000); // by time
    EXPECT_EQ((*ai.sceneEmbeddings)[1].embedding, sidecar::VectorMath::encodeBase64({1.0f, 2.0f}));
    for (const auto& scene : *ai.sceneEmbeddings)
        EXPECT_EQ(scene.autoTags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ai.autoTags, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(ai.transcript);
    EXPECT_EQ(ai.transcript->segments.front().text, "one");
    EXPECT_EQ(ai.framing, (sidecar::FramingObservation{"wide", true, 2, 0.25}));
    EXPECT_EQ(ai.aesthetics, (sidecar::AestheticsObservation{0.5, false}));
    ASSERT_TRUE(ai.reasoning);
    EXPECT_EQ(ai.reasoning->front().profileID, "p1");
    ASSERT_TRUE(doc.user);
    EXPECT_EQ(doc.user->provenance->at("rating").source, sidecar::LogSource::ai);
    EXPECT_EQ(doc.user->reframe->rotationDegrees, 90);
}

TEST_F(SidecarBuildApplyTest, ScreenTextJoinsRowsByFramesSeen) {
    sql("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at, tier, engine) "
        "VALUES "
        "('/v/a.mov', 0, 'B', 0.9, 5, 70, 2, NULL), ('/v/a.mov', 0, 'A', 0.1, 9, 60, 3, 'cloud')");
    const auto st = quill().buildQuillJSON(a).ai.value().screenText.value();
    EXPECT_EQ(st.text, "A\nB");
    EXPECT_EQ(st.tier, 3);
    EXPECT_EQ(st.engine, "cloud");
    EXPECT_EQ(core::unixSeconds(st.updatedAt), 70);
}

TEST_F(SidecarBuildApplyTest, ProjectsAndAssertionsFromSubjectRows) {
    sql("INSERT INTO entities (id, name, created_at, updated_at) VALUES ('E1', 'Ann', 1, 1), ('E2', 'Bob', "
        "1, 1)");
    sql("INSERT INTO subject_links (entity_id, asset_id, project_id, confirmed, confidence, best_t_ms, "
        "created_at, "
        "updated_at) VALUES ('E1', '/v/a.mov', 'P1', 1, 0.9, 40, 1, 10), ('E2', '/v/a.mov', 'P1', -1, 0.2, "
        "0, 1, 11), "
        "('E3', '/v/a.mov', NULL, 1, 0, 0, 1, 12)");
    sql("INSERT INTO subject_spans (entity_id, asset_id, from_ms, to_ms, confidence, sources, confirmed, "
        "created_at, "
        "updated_at, established) VALUES ('e1', '/v/a.mov', 0, 500, 0.8, 'face,jersey', 1, 1, 30, "
        "'observed')");
    sql("INSERT INTO subject_anchors (id, entity_id, asset_id, pending, deleted, created_at, updated_at) "
        "VALUES "
        "('AN1', 'E1', '/v/a.mov', 0, 0, 1, 13), ('AN2', 'E1', '/v/a.mov', 1, 0, 1, 13), "
        "('AN3', 'E1', '/v/a.mov', 0, 1, 1, 13)");
    sql("INSERT INTO segments (id, asset_id, t_in_ms, t_out_ms, source, deleted, created_at, updated_at) "
        "VALUES "
        "('S1', '/v/a.mov', 0, 10, 'user', 0, 1, 14), ('S2', '/v/a.mov', 0, 10, 'user', 1, 1, 14), "
        "('S3', '/v/a.mov', 0, 10, 'ai', 0, 1, 14)");
    const QuillJSON doc = quill().buildQuillJSON(a);

    const auto& projects = doc.user.value().projects.value();
    ASSERT_EQ(projects.size(), 1u); // the link without a project is no project reference
    EXPECT_EQ(projects[0].projectID, "p1");
    EXPECT_EQ(core::unixSeconds(projects[0].updatedAt), 30); // the span is newer than the links
    ASSERT_EQ(projects[0].subjects.size(), 2u);
    const auto& ann = projects[0].subjects[0];
    EXPECT_EQ(ann.uid, "e1");
    EXPECT_EQ(core::unixSeconds(ann.updatedAt), 30);
    ASSERT_TRUE(ann.spans);
    EXPECT_EQ(ann.spans->front().sources, (std::vector<std::string>{"face", "jersey", "observed"}));
    EXPECT_EQ(projects[0].subjects[1].confirmed, -1);
    EXPECT_FALSE(projects[0].subjects[1].spans);

    std::vector<std::string> keys;
    for (const auto& assertion : doc.assertions.value())
        keys.push_back(assertion.namespaceName + " " + assertion.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"subject.link /e3", "subject.link p1/e1", "subject.anchor an1",
                                              "segment.user s1"}));
    EXPECT_EQ(doc.assertions->at(1).value, sidecar::Assertion::Value::string("Ann"));
}

// Every step of the build that fails must fail the build, except the two reads the build may do
// without (provenance, assertions), which are recorded and left out.
TEST_F(SidecarBuildApplyTest, AFailedStepNeverYieldsAPartialDocument) {
    fillRich(a);
    QuillJSON clean = quill().buildQuillJSON(a);
    int thrown = 0;
    int degraded = 0;
    for (int k = 0;; ++k) {
        std::vector<std::int32_t> codes(static_cast<std::size_t>(k), 0);
        codes.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(codes);
        const auto recordsBefore = IndexReadHealth::shared().totalCount();
        try {
            QuillJSON doc = quill().buildQuillJSON(a);
            if (!db->debugForcedStepErrorsForTesting().empty()) break; // the build took fewer steps
            // Survived a failed step: only the two optional parts may be missing, and it was recorded.
            EXPECT_EQ(IndexReadHealth::shared().totalCount(), recordsBefore + 1) << "step " << k;
            doc.assertions = clean.assertions;
            doc.user.value().provenance = clean.user->provenance;
            EXPECT_EQ(doc, clean) << "step " << k;
            ++degraded;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), Kind::stepFailed) << "step " << k;
            ++thrown;
        }
    }
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_GT(thrown, 10);
    EXPECT_GE(degraded, 2);
}

// --- apply ------------------------------------------------------------------------------------------

TEST_F(SidecarBuildApplyTest, AuthoritativeApplyCarriesEveryBlockToAnotherClip) {
    fillRich(a);
    const QuillJSON doc = quill().buildQuillJSON(a);
    quill().applyQuillJSON(doc, b, false, std::nullopt);
    const QuillJSON copy = quill().buildQuillJSON(b);
    EXPECT_EQ(copy.ai, doc.ai);
    EXPECT_EQ(copy.user, doc.user);
    EXPECT_EQ(copy.media.hashXXH3, "abc");
    EXPECT_EQ(copy.media.width, 1920);
    EXPECT_EQ(stamp(b), kNow); // the document's indexed_at
}

TEST_F(SidecarBuildApplyTest, UserScalarAuthority) {
    struct Case {
        const char* name;
        bool authoritative;
        const char* storedRating; // SQL literal
        std::optional<std::int64_t> docRating;
        std::optional<double> docClock;
        const char* expected; // rating|rating_clock
    };
    const Case cases[] = {
        {"gap filler keeps a stored value", false, "3", 5, std::nullopt, "3|NULL\n"},
        {"gap filler fills NULL", false, "NULL", 5, std::nullopt, "5|NULL\n"},
        {"authority overwrites", true, "3", 5, std::nullopt, "5|NULL\n"},
        {"authority: clock without value clears", true, "3", std::nullopt, 77.0, "NULL|77.0\n"},
        {"gap filler ignores clocks", false, "3", std::nullopt, 77.0, "3|NULL\n"},
    };
    for (const auto& c : cases) {
        sql(std::string("UPDATE assets SET rating = ") + c.storedRating +
            ", rating_clock = NULL WHERE id = '/v/a.mov'");
        QuillJSON doc = quill().buildQuillJSON(a);
        sidecar::UserBlock user;
        user.rating = c.docRating;
        if (c.docClock) user.fieldClocks = std::map<std::string, double>{{"rating", *c.docClock}};
        doc.user = user;
        quill().applyQuillJSON(doc, a, true, c.authoritative);
        EXPECT_EQ(rows("SELECT rating, rating_clock FROM assets WHERE id = '/v/a.mov'"), c.expected)
            << c.name;
    }
}

TEST_F(SidecarBuildApplyTest, AdditiveSwitchDecidesWhatAnalysisDataIsReplaced) {
    fillRich(a);
    const std::string counts =
        "SELECT (SELECT COUNT(*) FROM embeddings), (SELECT COUNT(*) FROM faces), "
        "(SELECT COUNT(*) FROM transcripts), (SELECT COUNT(*) FROM tags WHERE source = 'ai'), "
        "(SELECT COUNT(*) FROM ocr_text), (SELECT COUNT(*) FROM frame_analysis), "
        "(SELECT COUNT(*) FROM numbered_subjects), (SELECT COUNT(*) FROM ai_reasoning)";
    QuillJSON faceOnly = quill().buildQuillJSON(b); // b has no analysis at all
    faceOnly.ai = sidecar::AIBlock{};
    faceOnly.ai->faces = std::vector<sidecar::FaceObservation>{{"k", 1, {0.5}, 0.3}, {"k", 2, {}, 0.3}};
    quill().applyQuillJSON(faceOnly, a, true, std::nullopt);
    EXPECT_EQ(rows(counts), "3|2|2|2|1|1|1|1\n");
    EXPECT_EQ(rows("SELECT bbox_x, bbox_y, bbox_w, bbox_h FROM faces ORDER BY t_ms"),
              "0.5|0.0|0.0|0.0\n0.0|0.0|0.0|0.0\n");

    const QuillJSON noAI = quill().buildQuillJSON(b);
    quill().applyQuillJSON(noAI, a, false, std::nullopt);
    EXPECT_EQ(rows(counts), "0|0|0|0|1|1|1|1\n");
}

TEST_F(SidecarBuildApplyTest, EmptyListsAndBadEmbeddings) {
    fillRich(a);
    QuillJSON doc = quill().buildQuillJSON(b);
    doc.ai = sidecar::AIBlock{};
    doc.ai->ocr = std::vector<sidecar::OCRObservation>{};
    doc.ai->numbers = std::vector<sidecar::NumberObservation>{};
    doc.ai->imageEmbeddingGlobal = "not base64!";
    quill().applyQuillJSON(doc, a, true, std::nullopt);
    EXPECT_EQ(
        rows("SELECT (SELECT COUNT(*) FROM ocr_text), (SELECT COUNT(*) FROM numbered_subjects), "
             "(SELECT COUNT(*) FROM embeddings WHERE kind = 'global'), (SELECT COUNT(*) FROM embeddings)"),
        "0|0|0|2\n");
}

TEST_F(SidecarBuildApplyTest, ScreenTextBands) {
    struct Case {
        const char* name;
        const char* stored; // VALUES rows (text, tier, detected_at) or empty
        std::int64_t tier;
        double updatedAt;
        const char* expected; // text|tier rows by id
    };
    const Case cases[] = {
        {"not newer than the stored band", "('OLD', 2, 100)", 2, 100, "OLD|2\n"},
        {"outranked by a higher tier", "('OLD', 2, 10)", 1, 100, "OLD|2\n"},
        {"lines trimmed, blanks and case repeats dropped", "", 2, 100, "Word|2\nOther|2\n"},
        {"low tier replaces tiers 0 up to its own", "('T0', 0, 1), ('T1', 1, 1)", 1, 100,
         "Word|1\nOther|1\n"},
        {"a tier above the known ones counts as 2", "('T1', 1, 1), ('OLD', 2, 10)", 5, 100,
         "T1|1\nWord|2\nOther|2\n"},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM ocr_text");
        if (*c.stored)
            sql(std::string(
                    "INSERT INTO ocr_text (asset_id, text, confidence, detected_at, tier) SELECT '/v/a.mov', "
                    "column1, 1, column3, column2 FROM (VALUES ") +
                c.stored + ")");
        QuillJSON doc = quill().buildQuillJSON(b);
        doc.ai = sidecar::AIBlock{};
        doc.ai->screenText = sidecar::ScreenTextObservation("Word\n\n word \r\nOther", c.tier, "e",
                                                            core::unixTime(c.updatedAt));
        quill().applyQuillJSON(doc, a, true, std::nullopt);
        EXPECT_EQ(rows("SELECT text, tier FROM ocr_text ORDER BY id"), c.expected) << c.name;
    }
}

TEST_F(SidecarBuildApplyTest, ContentKeyAdoptedOnlyForTheSameFile) {
    struct Case {
        const char* name;
        const char* id;
        const char* storedKey;
        double mtimeOffset;
        const char* expectedKey;
        const char* expectedCache;
    };
    const Case cases[] = {
        {"0.8 s off: adopted and cached", "/v/a.mov", "NULL", 0.8, "K", "/v/a.mov|K\n"},
        {"1.2 s off: not adopted", "/v/a.mov", "NULL", 1.2, "NULL", ""},
        {"a different stored key stays", "/v/a.mov", "'OTHER'", 0, "OTHER", ""},
        {"the same stored key is cached", "/v/a.mov", "'K'", 0, "K", "/v/a.mov|K\n"},
        {"a virtual clip never adopts", "/v/a.mov#v=abc", "NULL", 0, "NULL", ""},
    };
    for (const auto& c : cases) {
        const core::AssetID id(c.id);
        DatabaseAssets(*db).upsert(testing::clip(c.id), Database::Clock::now());
        sql("DELETE FROM content_key_cache");
        sql(std::string("UPDATE assets SET content_key = ") + c.storedKey + " WHERE id = '" + c.id + "'");
        QuillJSON doc = quill().buildQuillJSON(b);
        doc.media.contentKey = "K";
        doc.media.sizeBytes = 100;
        doc.media.modifiedAt = kClipMTime + c.mtimeOffset;
        quill().applyQuillJSON(doc, id, true, true);
        EXPECT_EQ(rows(std::string("SELECT content_key FROM assets WHERE id = '") + c.id + "'"),
                  std::string(c.expectedKey) + "\n")
            << c.name;
        EXPECT_EQ(rows("SELECT path, content_key FROM content_key_cache"), c.expectedCache) << c.name;
    }
}

TEST_F(SidecarBuildApplyTest, StampFollowsTheDocumentEvenBackwards) {
    sql("UPDATE assets SET metadata_updated_at = 5000 WHERE id = '/v/a.mov'");
    QuillJSON doc = quill().buildQuillJSON(a);
    doc.indexedAt = core::unixTime(1000);
    quill().applyQuillJSON(doc, a, true, true);
    EXPECT_EQ(stamp(a), 1000);
}

// A failing step anywhere in the apply leaves every row exactly as it was.
TEST_F(SidecarBuildApplyTest, AFailedApplyWritesNothing) {
    fillRich(a);
    QuillJSON doc = quill().buildQuillJSON(a);
    doc.indexedAt = core::unixTime(kNow + 10);
    doc.media.contentKey = "K";
    doc.media.sizeBytes = 100;
    doc.media.modifiedAt = kClipMTime;
    doc.user->projects = std::vector<sidecar::ClipProjectRef>{sidecar::ClipProjectRef(
        "p", "", false, core::unixTime(1),
        {sidecar::ClipSubjectRef("e", 1, 0, 1, core::unixTime(1),
                                 std::vector<sidecar::SubjectSpan>{{0, 10, 1, {"face"}, core::unixTime(1)}})},
        {})};
    int thrown = 0;
    int survived = 0;
    for (int k = 0;; ++k) {
        SetUp(); // a fresh index each round
        fillRich(a);
        const std::string before = dump();
        std::vector<std::int32_t> codes(static_cast<std::size_t>(k), 0);
        codes.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(codes);
        try {
            quill().applyQuillJSON(doc, b, false, std::nullopt);
        } catch (const DatabaseError&) {
            EXPECT_EQ(dump(), before) << "step " << k;
            ++thrown;
            continue;
        }
        if (!db->debugForcedStepErrorsForTesting().empty()) break; // the apply took fewer steps
        ++survived;
    }
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_GT(thrown, 20);
    // Only the best-effort bookkeeping may fail without failing the apply: the cache row, the one
    // provenance entry and the final stamp.
    EXPECT_LE(survived, 3);
}

TEST_F(SidecarBuildApplyTest, HashGuardedApply) {
    struct Case {
        std::optional<std::string> expected;
        std::optional<std::string> docHash;
        bool applies;
    };
    const Case cases[] = {{"abc", "abc", true},
                          {"abc", "ABC", false},
                          {std::nullopt, "abc", false},
                          {"", "", false},
                          {"abc", std::nullopt, false}};
    for (const auto& c : cases) {
        sql("UPDATE assets SET rating = 2 WHERE id = '/v/a.mov'");
        QuillJSON doc = quill().buildQuillJSON(a);
        doc.media.hashXXH3 = c.docHash;
        doc.user = sidecar::UserBlock{};
        doc.user->title = "farm";
        doc.user->rating = 5;
        const auto result = quill().applyQuillJSON(doc, a, c.expected);
        EXPECT_EQ(result, c.applies
                              ? DatabaseQuillJSON::QuillJSONApplyResult::applied()
                              : DatabaseQuillJSON::QuillJSONApplyResult::rejectedHashMismatch(c.expected, c.docHash));
        // Applied farm data only fills gaps.
        EXPECT_EQ(rows("SELECT rating, title FROM assets WHERE id = '/v/a.mov'"),
                  c.applies ? "2|farm\n" : "2|NULL\n");
        sql("UPDATE assets SET title = NULL WHERE id = '/v/a.mov'");
    }
}

// --- files ------------------------------------------------------------------------------------------

TEST_F(SidecarBuildApplyTest, IngestTakesAFutureStampAsNow) {
    testing::TempDir dir;
    sql("UPDATE assets SET rating = 3, rating_clock = 10, metadata_updated_at = 10 WHERE id = '/v/a.mov'");
    QuillJSON disk = quill().buildQuillJSON(a);
    disk.indexedAt = core::unixTime(kNow + 365 * 86400.0);
    disk.user->rating = 5;
    disk.user->fieldClocks.reset();
    disk.write(dir / "a.mov.quill.json");
    SidecarBridge(*db).ingestQuillJSON(dir / "a.mov.quill.json", a);
    EXPECT_EQ(rows("SELECT rating FROM assets WHERE id = '/v/a.mov'"), "5\n");
    EXPECT_EQ(stamp(a), kNow); // never the sidecar's future time
}

TEST_F(SidecarBuildApplyTest, IngestWritesNothingWhenTheIndexIsNewerAndTheMergeAddsNothing) {
    testing::TempDir dir;
    fillRich(a);
    sql("UPDATE assets SET metadata_updated_at = 1000 WHERE id = '/v/a.mov'");
    QuillJSON disk = quill().buildQuillJSON(a);
    disk.indexedAt = core::unixTime(500);
    disk.write(dir / "a.json");
    const std::string before = dump();
    SidecarBridge(*db).ingestQuillJSON(dir / "a.json", a);
    EXPECT_EQ(dump(), before);
}

TEST_F(SidecarBuildApplyTest, IngestOfAnUnreadableFileThrowsAndWritesNothing) {
    testing::TempDir dir;
    QuillJSON disk = quill().buildQuillJSON(a);
    disk.user = sidecar::UserBlock{};
    disk.user->rating = 5;
    disk.write(dir / "real.json");
    std::filesystem::create_symlink(dir / "real.json", dir / "link.json");
    testing::writeBytes(dir / "junk.json", "{not json");
    const std::string before = dump();
    for (const char* name : {"missing.json", "link.json", "junk.json"}) {
        EXPECT_ANY_THROW(SidecarBridge(*db).ingestQuillJSON(dir / name, a)) << name;
        EXPECT_ANY_THROW(SidecarBridge(*db).ingestQuillJSON(dir / name, a, std::string("x"))) << name;
        EXPECT_EQ(dump(), before) << name;
    }
}

TEST_F(SidecarBuildApplyTest, IngestStopsWhenTheIndexSideCannotBeBuilt) {
    testing::TempDir dir;
    QuillJSON disk = quill().buildQuillJSON(a);
    disk.indexedAt = core::unixTime(kNow);
    disk.user = sidecar::UserBlock{};
    disk.user->rating = 5;
    disk.write(dir / "a.json");
    const std::vector<std::pair<const char*, std::function<void()>>> breaks{
        {"a failed step", [&] { db->queueForcedStepErrorForTesting(SQLITE_IOERR); }},
        {"an unpreparable read", [&] { sql("DROP TABLE bin_items"); }},
    };
    for (const auto& [what, breakBuild] : breaks) {
        SCOPED_TRACE(what);
        IndexReadHealth::shared().resetForTesting();
        breakBuild();
        const std::string before = dump();
        EXPECT_THROW(SidecarBridge(*db).ingestQuillJSON(dir / "a.json", a), DatabaseError);
        EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{"quillJSON.buildForReconcile"});
        EXPECT_EQ(dump(), before) << "the sidecar is not applied over a clip the index could not read";
    }
    IndexReadHealth::shared().resetForTesting();
}

TEST_F(SidecarBuildApplyTest, ExportKeepsForeignKeysAndRefusesAnUnreadableTarget) {
    testing::TempDir dir;
    sql("UPDATE assets SET rating = 4 WHERE id = '/v/a.mov'");
    testing::writeBytes(dir / "a.json", R"({"foreign": {"x": 1}, "quill_version": 1})");
    SidecarBridge(*db).exportQuillJSON(a, dir / "a.json");
    const auto written = QuillJSON::parse(testing::readBytes(dir / "a.json")).value();
    EXPECT_EQ(written.at("foreign").at("x"), 1);
    EXPECT_EQ(QuillJSON::decode(testing::readBytes(dir / "a.json")).user->rating, 4);

    // A target that is there but cannot be read (a link) is left alone.
    testing::writeBytes(dir / "other.json", "keep");
    std::filesystem::create_symlink(dir / "other.json", dir / "link.json");
    EXPECT_ANY_THROW(SidecarBridge(*db).exportQuillJSON(a, dir / "link.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(testing::readBytes(dir / "other.json"), "keep");

    EXPECT_THROW(SidecarBridge(*db).exportQuillJSON(core::AssetID("/v/none.mov"), dir / "none.json"), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.json"));
}

} // namespace
} // namespace quillon::index
