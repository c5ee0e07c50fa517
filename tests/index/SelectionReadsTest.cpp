#include "index/db/IndexReadHealth.h"
#include "index/LogFieldTestSupport.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseSelectionReads.h"
#include "index/tables/people/DatabaseEntities.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

using core::Entity;
using core::FieldDef;
using core::FieldKind;
using sidecar::LogSource;
using testing::field;
using testing::profileOf;

Entity entity(std::string id, std::string name, std::vector<std::string> aliases = {}, bool deleted = false,
              std::string kind = "person") {
    return Entity(id, std::move(kind), std::move(name), std::move(aliases), "", std::nullopt, deleted,
                  core::unixTime(1), core::unixTime(2));
}

std::vector<std::string> failureSites() {
    std::vector<std::string> out;
    for (const auto& failure : IndexReadHealth::shared().recentFailures())
        out.push_back(failure.site);
    return out;
}

class SelectionReadsTest : public testing::LogFieldFixture {
protected:
    void SetUp() override {
        LogFieldFixture::SetUp();
        IndexReadHealth::shared().resetForTesting();
    }
    void TearDown() override { IndexReadHealth::shared().resetForTesting(); }

    // Every section of the preview pane filled for clip a.
    void seedDetails() {
        run("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES (?, 'beach', 'ai', 1), "
            "(?, 'b-roll', 'user', 1)",
            {a.rawValue(), a.rawValue()});
        run("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) "
            "VALUES (?, 23, 0.8, 3, 60), (?, 7, 0.9, 12, 50)",
            {a.rawValue(), a.rawValue()});
        run("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at) "
            "VALUES (?, 1000, 'HOME 3', 0.7, 4, 70)",
            {a.rawValue()});
        run("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) "
            "VALUES (?, 'en', 'whisper-small', 2000, 3000, 'second'), (?, 'en', 'whisper-small', 0, 1000, "
            "'first')",
            {a.rawValue(), a.rawValue()});
        run("INSERT INTO frame_analysis (asset_id, framing, in_motion, body_count, median_body_area, "
            "detected_at) "
            "VALUES (?, 'closeup', 2, 1, 0.25, 80)",
            {a.rawValue()});
    }
    DatabaseSelectionReads::ClipDetailRecallBatch fullDetails() const {
        DatabaseSelectionReads::ClipDetailRecallBatch out;
        out.tags = {"b-roll", "beach"};
        out.jersey = {{7, 0.9, 12, core::unixTime(50)}, {23, 0.8, 3, core::unixTime(60)}};
        out.ocr = {
            {"HOME 3", 0.7, 1000, 4, core::unixTime(70), core::ArtifactTier::onDeviceModel, std::nullopt}};
        out.transcript = {{0, 1000, "first"}, {2000, 3000, "second"}};
        out.transcriptModel = "whisper-small";
        out.framing = DatabaseSelectionReads::FrameAnalysisRow{"closeup", true, 1, 0.25, core::unixTime(80)};
        return out;
    }

    void span(const std::string& entityID, const core::AssetID& clip, int from, int to, int confirmed = 0) {
        run("INSERT INTO subject_spans (entity_id, asset_id, from_ms, to_ms, confirmed, created_at, "
            "updated_at) "
            "VALUES (?, ?, ?, ?, ?, 0, 0)",
            {entityID, clip.rawValue(), std::to_string(from), std::to_string(to), std::to_string(confirmed)});
    }
    struct Anchor {
        std::string id, entityID;
        int tMs = 0;
        double x = 0, y = 0, w = 1, h = 1;
        std::string polarity = "positive";
        int deleted = 0, pending = 0;
        double updatedAt = 0;
    };
    void anchor(const Anchor& an, const core::AssetID& clip) {
        run("INSERT INTO subject_anchors (id, entity_id, asset_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, "
            "polarity, "
            "deleted, pending, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
            {an.id, an.entityID, clip.rawValue(), std::to_string(an.tMs), std::to_string(an.x),
             std::to_string(an.y), std::to_string(an.w), std::to_string(an.h), an.polarity,
             std::to_string(an.deleted), std::to_string(an.pending), std::to_string(an.updatedAt)});
    }
    void link(const std::string& entityID, const core::AssetID& clip, int confirmed, double confidence = 0.5,
              int bestTMs = 0, const std::optional<std::string>& projectID = std::nullopt) {
        run("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, project_id, "
            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, 0)",
            {entityID, clip.rawValue(), std::to_string(confirmed), std::to_string(confidence),
             std::to_string(bestTMs), projectID.value_or("")});
        if (!projectID) run("UPDATE subject_links SET project_id = NULL WHERE entity_id = ?", {entityID});
    }
    // Statements on `table` still prepare, but their first step fails (integer overflow).
    void failSteps(const std::string& table) {
        run("ALTER TABLE " + table + " RENAME TO " + table + "_kept");
        run("CREATE VIEW " + table + " AS SELECT * FROM " + table +
            "_kept WHERE abs(-9223372036854775807 - 1) >= 0");
    }
    void reopen() {
        db = Database::inMemory();
        SetUp();
    }
    void setDuration(const core::AssetID& clip, std::int64_t ms) {
        run("UPDATE assets SET duration_ms = ? WHERE id = ?", {std::to_string(ms), clip.rawValue()});
    }
    void reason(const core::AssetID& clip, std::optional<std::string> rationale,
                std::vector<std::string> principals) {
        sidecar::ClipReasoning reasoning;
        reasoning.rationale = std::move(rationale);
        reasoning.principals = std::move(principals);
        DatabaseReasoning(*db).storeReasoning(clip, "p", reasoning, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, {}, core::unixTime(100));
    }

    // A logged clip: Al fills most of it, Bo a little, Cy is boxed once; the cast is stored as Bo, Al.
    void seedInspector() {
        for (const Entity& e :
             {entity("e-al", "Al Jones"), entity("e-bo", "Bo Smith"), entity("e-cy", "Cy Park")})
            DatabaseEntities(*db).upsertEntity(e);
        setDuration(a, 10000);
        span("e-al", a, 0, 8000);
        span("e-bo", a, 0, 1000);
        link("e-al", a, 1);
        link("e-bo", a, 0);
        anchor({"c1", "e-cy"}, a); // on screen, never linked
        logFieldRows().setLogField("scene", std::string("12A"), LogSource::user, std::nullopt, true, "p", a);
        logFieldRows().setLogFieldList("cast", {"Bo Smith", "Al Jones"}, LogSource::user, std::nullopt, true,
                                       "p", a);
        logFieldRows().setLogFieldList("crew", {"Cy Park"}, LogSource::user, std::nullopt, true, "p", a);
        logFieldRows().setLogField("legacy", std::string("old"), LogSource::user, std::nullopt, true, "p", a);
    }
    const core::LogSelectorProfile inspectorProfile =
        profileOf({field("scene", FieldKind::select, 0), field("cast", FieldKind::subject, 1),
                   field("crew", FieldKind::subject, 2)});
};

// --- clip details -------------------------------------------------------------------------------

TEST_F(SelectionReadsTest, ClipDetailsReadOnlyTheWantedParts) {
    seedDetails();
    const auto full = fullDetails();
    struct Case {
        bool jersey, ocr, transcript, framing;
    };
    const std::vector<Case> cases{{true, true, true, true},
                                  {false, false, false, false},
                                  {true, false, true, false},
                                  {false, true, false, true}};
    for (const auto& c : cases) {
        DatabaseSelectionReads::ClipDetailRecallBatch expected;
        expected.tags = full.tags;
        if (c.jersey) expected.jersey = full.jersey;
        if (c.ocr) expected.ocr = full.ocr;
        if (c.transcript) {
            expected.transcript = full.transcript;
            expected.transcriptModel = full.transcriptModel;
        }
        if (c.framing) expected.framing = full.framing;
        EXPECT_EQ(selectionReads().clipDetailRecall(a, c.jersey, c.ocr, c.transcript, c.framing), expected)
            << c.jersey << c.ocr << c.transcript << c.framing;
    }
    EXPECT_EQ(selectionReads().clipDetailRecall(b, true, true, true, true),
              DatabaseSelectionReads::ClipDetailRecallBatch{});
    EXPECT_TRUE(failureSites().empty());
}

TEST_F(SelectionReadsTest, OneFailingPartIsRecordedOnceAndLeavesTheOthers) {
    struct Case {
        const char* table;
        const char* site;
        std::function<void(DatabaseSelectionReads::ClipDetailRecallBatch&)> emptied;
    };
    const std::vector<Case> cases{
        {"tags", "clipDetailRecall.tags", [](auto& b) { b.tags.clear(); }},
        {"numbered_subjects", "clipDetailRecall.jersey", [](auto& b) { b.jersey.clear(); }},
        {"ocr_text", "clipDetailRecall.ocr", [](auto& b) { b.ocr.clear(); }},
        // No segments: the model is not read either.
        {"transcripts", "clipDetailRecall.transcript",
         [](auto& b) {
             b.transcript.clear();
             b.transcriptModel.reset();
         }},
        {"frame_analysis", "clipDetailRecall.framing", [](auto& b) { b.framing.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        reopen();
        seedDetails();
        run(std::string("DROP TABLE ") + c.table);
        auto expected = fullDetails();
        c.emptied(expected);
        EXPECT_EQ(selectionReads().clipDetailRecall(a, true, true, true, true), expected);
        EXPECT_EQ(failureSites(), std::vector<std::string>{c.site});
    }
}

TEST_F(SelectionReadsTest, AStepErrorInsideAReadIsAFailureNotAShortAnswer) {
    seedDetails();
    // The first step is the tags read's.
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    auto expected = fullDetails();
    expected.tags.clear();
    EXPECT_EQ(selectionReads().clipDetailRecall(a, true, true, true, true), expected);
    EXPECT_EQ(failureSites(), std::vector<std::string>{"clipDetailRecall.tags"});

    // tags: 2 rows + done, transcript: 2 rows + done, then the model read fails.
    IndexReadHealth::shared().resetForTesting();
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, 0, 0, 0, SQLITE_IOERR});
    expected = fullDetails();
    expected.transcriptModel.reset();
    EXPECT_EQ(selectionReads().clipDetailRecall(a, false, false, true, false),
              (DatabaseSelectionReads::ClipDetailRecallBatch{
                  expected.tags, {}, {}, expected.transcript, std::nullopt, std::nullopt}));
    EXPECT_EQ(failureSites(), std::vector<std::string>{"clipDetailRecall.transcriptModel"});
}

TEST_F(SelectionReadsTest, ClosedIndexGivesTheEmptyBatches) {
    seedDetails();
    db->close();
    EXPECT_EQ(selectionReads().clipDetailRecall(a, true, true, true, true),
              DatabaseSelectionReads::ClipDetailRecallBatch{});
    EXPECT_EQ(selectionReads().logInspectorRead(inspectorProfile, a),
              DatabaseSelectionReads::LogInspectorReadBatch{});
    EXPECT_EQ(selectionReads().transcriptModel(a), std::nullopt);
    EXPECT_EQ(selectionReads().frameAnalysis(a), std::nullopt);
    EXPECT_EQ(selectionReads().clipDurationMs(a), 0);
}

TEST_F(SelectionReadsTest, SingleReadsMapTheirRows) {
    EXPECT_EQ(selectionReads().transcriptModel(a), std::nullopt);
    EXPECT_EQ(selectionReads().frameAnalysis(a), std::nullopt);
    EXPECT_EQ(selectionReads().clipDurationMs(a), 0); // NULL duration
    EXPECT_EQ(selectionReads().clipDurationMs(core::AssetID{"/media/none.mov"}), 0);
    seedDetails();
    run("INSERT INTO frame_analysis (asset_id, framing, in_motion, detected_at) VALUES (?, 'wide', 0, 5)",
        {b.rawValue()});
    setDuration(a, 12345);
    EXPECT_EQ(selectionReads().transcriptModel(a), "whisper-small");
    EXPECT_EQ(selectionReads().frameAnalysis(a), fullDetails().framing); // in_motion 2 reads as true
    EXPECT_EQ(selectionReads().frameAnalysis(b),
              (DatabaseSelectionReads::FrameAnalysisRow{"wide", false, 0, 0, core::unixTime(5)}));
    EXPECT_EQ(selectionReads().clipDurationMs(a), 12345);

    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(selectionReads().transcriptModel(a), DatabaseError);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(selectionReads().frameAnalysis(a), DatabaseError);
}

// --- subjects of a clip ---------------------------------------------------------------------------

TEST_F(SelectionReadsTest, SubjectsInAssetJoinLinksAnchorsAndLiveEntities) {
    for (const Entity& e : {entity("e1", "Zed"), entity("e2", ""), entity("e3", "Gone", {}, true),
                            entity("e5", "amy"), entity("e6", "Bob", {}, false, "item")})
        DatabaseEntities(*db).upsertEntity(e);
    link("e1", a, 1, 0.9, 100, "proj");
    anchor({"a1", "e1", 500, 0.1, 0.2, 0.3, 0.4, "positive", 0, 0, 10}, a);
    anchor({"a2", "e1", 900, 0.5, 0.5, 0.2, 0.2, "positive", 0, 0, 20}, a); // most recently updated
    link("e2", a, -1, 0.2, 700);                                            // rejected, no anchors
    link("e3", a, 1);                                                       // deleted entity
    link("e4", a, 1);                                                       // no entity row
    link("e5", a, 0, 0.4, 0);
    anchor({"a5", "e5", 1, 0, 0, 1, 1, "positive", 0, 1, 30}, a);     // proposal
    anchor({"a6", "e5", 2, 0, 0, 1, 1, "negative", 0, 0, 30}, a);     // negative
    anchor({"a7", "e5", 3, 0, 0, 1, 1, "positive", 1, 0, 30}, a);     // tombstone
    anchor({"a8", "e6", 40, 0, 0, 0.5, 0.5, "positive", 0, 0, 1}, a); // anchors, no link
    anchor({"a9", "e6", 41, 0, 0, 0.5, 0.5, "positive", 0, 0, 1}, b); // another clip

    const std::vector<AssetSubjectAppearance> expected{
        {"e1", "Zed", "person", 1, 0.9, "proj", 2, 900, core::Rect{0.5, 0.5, 0.2, 0.2}},
        {"e6", "Bob", "item", std::nullopt, std::nullopt, std::nullopt, 1, 40, core::Rect{0, 0, 0.5, 0.5}},
        {"e2", std::nullopt, "person", -1, 0.2, std::nullopt, 0, 700, core::Rect{0, 0, 1, 1}},
        {"e5", "amy", "person", 0, 0.4, std::nullopt, 0, 0, core::Rect{0, 0, 1, 1}},
    };
    EXPECT_EQ(selectionReads().subjectsInAsset(a), expected);
}

TEST_F(SelectionReadsTest, SubjectsInAssetAreEmptyWithoutAStatementButAFailedStepThrows) {
    for (const char* table : {"subject_links", "subject_anchors", "entities"}) {
        SCOPED_TRACE(table);
        for (const bool prepares : {false, true}) {
            reopen();
            DatabaseEntities(*db).upsertEntity(entity("e1", "Zed"));
            link("e1", a, 1);
            anchor({"a1", "e1"}, a);
            ASSERT_EQ(selectionReads().subjectsInAsset(a).size(), 1u);
            if (prepares) {
                failSteps(table);
                EXPECT_THROW(selectionReads().subjectsInAsset(a), DatabaseError);
            } else {
                run(std::string("DROP TABLE ") + table);
                EXPECT_EQ(selectionReads().subjectsInAsset(a), std::vector<AssetSubjectAppearance>{});
            }
        }
    }
}

// --- prominence evidence --------------------------------------------------------------------------

TEST_F(SelectionReadsTest, ProminenceInputsGatherSpansBoxesMentionsAndPrincipals) {
    const std::vector<Entity> entities{entity("e-al", "Al Jones"), entity("e-bo", "Bo Smith", {"Bobby"}),
                                       entity("e-cy", "Cy Park"), entity("e-al", "Second Al"),
                                       entity("e-old", "Old Name", {}, true)};
    span("e-al", a, 1000, 2000);
    span("e-al", a, 0, 500);
    span("e-al", a, 3000, 4000, -1); // rejected
    span("e-old", a, 0, 100);        // deleted entity: named by its id
    anchor({"x1", "e-cy", 0, 0, 0, 0.4, 0.5}, a);
    anchor({"x2", "e-cy", 0, 0, 0, 1.5, 1.0}, a);
    anchor({"x3", "e-cy", 0, 0, 0, 0.5, 0.5, "negative"}, a);
    anchor({"x4", "e-cy", 0, 0, 0, 0.5, 0.5, "positive", 1}, a); // tombstone
    reason(a, std::string("Cy Park crosses behind the goal."), {"  bobby ", "nobody"});

    using P = core::SubjectProminence;
    const std::vector<P::Input> expected{
        {"e-al", "Al Jones", {{0, 500}, {1000, 2000}}, {}, false, false},
        {"e-bo", "Bo Smith", {}, {}, false, true},
        {"e-cy", "Cy Park", {}, {0.2, 1.0}, true, false},
        {"e-old", "e-old", {{0, 100}}, {}, false, false},
    };
    auto inputs = selectionReads().subjectProminenceInputs(a, "p", entities);
    ASSERT_EQ(inputs.size(), expected.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].subjectID, expected[i].subjectID);
        EXPECT_EQ(inputs[i].name, expected[i].name);
        EXPECT_EQ(inputs[i].spans, expected[i].spans);
        ASSERT_EQ(inputs[i].anchorAreas.size(), expected[i].anchorAreas.size()) << inputs[i].subjectID;
        for (std::size_t k = 0; k < expected[i].anchorAreas.size(); ++k)
            EXPECT_DOUBLE_EQ(inputs[i].anchorAreas[k], expected[i].anchorAreas[k]);
        EXPECT_EQ(inputs[i].mentioned, expected[i].mentioned) << inputs[i].subjectID;
        EXPECT_EQ(inputs[i].isModelPrincipal, expected[i].isModelPrincipal) << inputs[i].subjectID;
    }

    // A white-space rationale mentions nobody; a clip without evidence has no inputs.
    reason(a, std::string(" \n\t "), {});
    inputs = selectionReads().subjectProminenceInputs(a, "p", entities);
    EXPECT_TRUE(std::none_of(inputs.begin(), inputs.end(), [](const P::Input& i) { return i.mentioned; }));
    EXPECT_TRUE(selectionReads().subjectProminenceInputs(b, "p", entities).empty());

    // A failed reasoning read is no reasoning, and is not recorded.
    failSteps("ai_reasoning");
    EXPECT_EQ(selectionReads().subjectProminenceInputs(a, "p", entities).size(),
              3u); // e-bo had only its principal mark
    EXPECT_TRUE(failureSites().empty());
}

TEST_F(SelectionReadsTest, ProminenceInputsSkipUnpreparedReadsAndThrowOnFailedSteps) {
    struct Case {
        const char* table;
        std::vector<std::string> withoutStatement; // the subjects left when the table is gone
    };
    const std::vector<Case> cases{
        {"subject_spans", {"e-cy"}},
        {"subject_anchors", {"e-al"}},
        {"entities", {"e-al", "e-cy"}}, // no entity: names are the ids
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        for (const bool prepares : {false, true}) {
            reopen();
            DatabaseEntities(*db).upsertEntity(entity("e-al", "Al Jones"));
            span("e-al", a, 0, 500);
            anchor({"x1", "e-cy", 0, 0, 0, 0.4, 0.5}, a);
            if (prepares) {
                failSteps(c.table);
                EXPECT_THROW(selectionReads().subjectProminenceInputs(a, "p", std::nullopt), DatabaseError);
                continue;
            }
            run(std::string("DROP TABLE ") + c.table);
            std::vector<std::string> subjects, names;
            for (const auto& input : selectionReads().subjectProminenceInputs(a, "p", std::nullopt)) {
                subjects.push_back(input.subjectID);
                names.push_back(input.name);
            }
            EXPECT_EQ(subjects, c.withoutStatement);
            if (std::string(c.table) == "entities") {
                EXPECT_EQ(names, c.withoutStatement);
            }
        }
    }
}

// --- log inspector --------------------------------------------------------------------------------

TEST_F(SelectionReadsTest, LogInspectorReadsValuesSubjectsOrderAndOrphans) {
    seedInspector();
    const auto batch = selectionReads().logInspectorRead(inspectorProfile, a);
    EXPECT_EQ(batch.values,
              (std::map<std::string, FieldValue>{{"scene", FieldValue::scalar("12A")},
                                                 {"cast", FieldValue::list({"Bo Smith", "Al Jones"})},
                                                 {"crew", FieldValue::list({"Cy Park"})}}));
    ASSERT_EQ(batch.confirmedSubjects.size(), 1u); // Bo's link is only suggested, Cy has none
    EXPECT_EQ(batch.confirmedSubjects[0].entityID, "e-al");
    EXPECT_EQ(batch.subjectDisplayOrder, (std::vector<std::string>{"Al Jones", "Bo Smith"}));
    ASSERT_EQ(batch.orphans.size(), 1u);
    EXPECT_EQ(batch.orphans[0].key, "legacy");
    EXPECT_EQ(batch.orphans[0].value, FieldValue::scalar("old"));
    EXPECT_TRUE(failureSites().empty());
}

TEST_F(SelectionReadsTest, SubjectDisplayOrderComesFromTheFirstSubjectFieldOnly) {
    seedInspector();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        core::LogSelectorProfile profile;
        core::AssetID clip;
        std::vector<std::string> expected;
    };
    const auto crewFirst =
        profileOf({field("crew", FieldKind::subject, 0), field("cast", FieldKind::subject, 1)});
    const auto noSubject = profileOf({field("scene", FieldKind::text, 0)});
    const std::vector<Case> cases{
        {"scalar value is one name",
         [&] {
             logFieldRows().setLogField("cast", std::string("Bo Smith"), LogSource::user, std::nullopt, true,
                                        "p", a);
         },
         inspectorProfile,
         a,
         {"Bo Smith"}},
        {"first subject field decides", [] {}, crewFirst, a, {"Cy Park"}},
        {"first subject field empty", [&] { logFieldRows().deleteLogField("crew", a); }, crewFirst, a, {}},
        {"no subject field", [] {}, noSubject, a, {}},
        {"no evidence keeps stored order",
         [&] {
             logFieldRows().setLogFieldList("cast", {"Bo Smith", "Al Jones"}, LogSource::user, std::nullopt,
                                            true, "p", b);
         },
         inspectorProfile,
         b,
         {"Bo Smith", "Al Jones"}},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(selectionReads().logInspectorRead(c.profile, c.clip).subjectDisplayOrder, c.expected)
            << c.name;
    }
    EXPECT_TRUE(failureSites().empty());
}

TEST_F(SelectionReadsTest, FailedInspectorPartsDegradeOneByOne) {
    struct Case {
        const char* table;
        std::vector<std::string> sites;
        std::function<void(DatabaseSelectionReads::LogInspectorReadBatch&)> expect;
    };
    const std::vector<std::string> storedOrder{"Bo Smith", "Al Jones"};
    const std::vector<Case> cases{
        // The entities read fails: subjects empty, names in stored order, not empty.
        {"entities",
         {"logInspectorRead.subjects", "logInspectorRead.subjectDisplayOrder"},
         [&](auto& batch) {
             EXPECT_TRUE(batch.confirmedSubjects.empty());
             EXPECT_EQ(batch.subjectDisplayOrder, storedOrder);
             EXPECT_EQ(batch.values.size(), 3u);
             EXPECT_EQ(batch.orphans.size(), 1u);
         }},
        {"subject_spans",
         {"logInspectorRead.subjectDisplayOrder"},
         [&](auto& batch) {
             EXPECT_EQ(batch.confirmedSubjects.size(), 1u);
             EXPECT_EQ(batch.subjectDisplayOrder, storedOrder);
         }},
        {"assets", // the clip's duration
         {"logInspectorRead.subjectDisplayOrder"},
         [&](auto& batch) {
             EXPECT_EQ(batch.subjectDisplayOrder, storedOrder);
             EXPECT_EQ(batch.values.size(), 3u);
         }},
        {"log_fields",
         {"logInspectorRead.values", "logInspectorRead.orphans"},
         [](auto& batch) {
             EXPECT_TRUE(batch.values.empty());
             EXPECT_TRUE(batch.subjectDisplayOrder.empty());
             EXPECT_TRUE(batch.orphans.empty());
             EXPECT_EQ(batch.confirmedSubjects.size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        reopen();
        seedInspector();
        failSteps(c.table);
        auto batch = selectionReads().logInspectorRead(inspectorProfile, a);
        c.expect(batch);
        EXPECT_EQ(failureSites(), c.sites);
    }

    // Tables that are gone: the subject reads answer without them (no subjects, no span evidence);
    // the ordering cannot rank without the entities and says so.
    const std::vector<std::pair<const char*, std::vector<std::string>>> dropped{
        {"entities", {"logInspectorRead.subjectDisplayOrder"}},
        {"subject_spans", {}},
    };
    for (const auto& [table, sites] : dropped) {
        SCOPED_TRACE(table);
        reopen();
        seedInspector();
        run("DROP TABLE " + std::string(table));
        const auto batch = selectionReads().logInspectorRead(inspectorProfile, a);
        EXPECT_EQ(batch.confirmedSubjects.empty(), std::string(table) == "entities");
        EXPECT_EQ(batch.subjectDisplayOrder, storedOrder);
        EXPECT_EQ(failureSites(), sites);
    }
}

} // namespace
} // namespace quillon::index
