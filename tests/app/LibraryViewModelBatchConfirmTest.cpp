#include "app/library/LibraryViewModelBatchConfirm.h"

#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelReasoning.h"
#include "core/projects/ClipProject.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseFieldWrite.h"

#include <QSignalSpy>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;
using index::FieldValue;
using index::FieldWrite;
using Outcome = BatchConfirmOutcome;
using Values = std::map<std::string, FieldValue>;

// Clip A002 (primary index) and clip B001 (volume B's own index) each carry stored reasoning that
// proposes their own scene, mood and words; B001 already has a mood the logger typed.
class LibraryViewModelBatchConfirmTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        core::LogSelectorProfile::Init palette;
        palette.id = "field";
        palette.name = "Field";
        palette.fields = {field("scene", FieldKind::text, FieldTarget::logField),
                          field("mood", FieldKind::text, FieldTarget::logField), field("words", FieldKind::keywords)};
        usePalette(palette);
        openProject();
        profile = core::LogSelectorProfile(palette);

        reason(*primary, local, "field", {{"scene", {"S-local"}}, {"mood", {"calm-local"}}, {"words", {"dusk", "pier"}}});
        reason(*own, member, "field", {{"scene", {"S-member", "S-alt"}}, {"mood", {"calm-member"}}});
        ASSERT_TRUE(index::DatabaseFieldWrite(*own).applyFieldWrite(
            {*profile.field("mood"), FieldValue::scalar("typed"), sidecar::LogSource::user, true}, member, "p1",
            std::nullopt, nullptr));
    }

    static void reason(index::Database& db, const AssetID& clip, const std::string& profileID,
                       std::map<std::string, std::vector<std::string>> fields) {
        sidecar::ClipReasoning reasoning;
        reasoning.fields = std::move(fields);
        index::DatabaseReasoning(db).storeReasoning(clip, profileID, reasoning, "m", std::nullopt, std::nullopt,
                                                    "local", {}, core::UnixTime{});
    }
    Values values(index::Database& db, const AssetID& clip) {
        return index::DatabaseFieldReads(db).fieldValues(profile, clip);
    }
    void confirm(const IDs& ids) {
        const auto handle = model->batchConfirm().confirmSuggestionsForSelection(ids);
        ASSERT_TRUE(finished(handle));
    }
    void undo() { ASSERT_TRUE(finished(model->batchConfirm().undoLastBatchApply())); }

    core::LogSelectorProfile profile;
};

TEST_F(LibraryViewModelBatchConfirmTest, EachClipGetsOnlyItsOwnSuggestionsIntoItsEmptyFields) {
    model->mutableState().suggestedPendingIDs = {local, member};
    QSignalSpy spy(model.get(), &LibraryViewModel::changed);

    confirm({local, member, offline});

    EXPECT_EQ(values(*primary, local), (Values{{"scene", FieldValue::scalar("S-local")},
                                               {"mood", FieldValue::scalar("calm-local")},
                                               {"words", FieldValue::list({"dusk", "pier"})}}));
    // The typed mood stays; a single-valued field takes the first suggested value only.
    EXPECT_EQ(values(*own, member), (Values{{"scene", FieldValue::scalar("S-member")},
                                            {"mood", FieldValue::scalar("typed")},
                                            {"words", FieldValue::list({})}}));
    // Nothing crosses over: the member clip's values never reach the primary index.
    EXPECT_FALSE(values(*primary, member).at("scene").hasContent());

    const auto& state = model->state();
    ASSERT_TRUE(state.lastBatchConfirm);
    EXPECT_EQ(state.lastBatchConfirm->clips, 2);
    EXPECT_EQ(state.lastBatchConfirm->fields, 4);
    EXPECT_EQ(state.lastBatchConfirm->nothingToConfirm, std::vector<std::string>{"C003.mov"});
    EXPECT_TRUE(state.lastBatchConfirm->failed.empty());
    EXPECT_FALSE(state.lastBatchConfirm->blocked);
    EXPECT_FALSE(state.confirmingSelection);
    EXPECT_EQ(state.batchUndoCount, 2);
    EXPECT_TRUE(state.suggestedPendingIDs.empty()) << "confirmed clips leave the pending set";
    EXPECT_EQ(state.loggedAssetIDs, (std::set<AssetID>{local, member}));
    EXPECT_EQ(pendingSidecars().size(), 2u) << "both clips' sidecars are rewritten";
    EXPECT_TRUE(breadcrumbWritten("confirm selection \u2014 2 clip(s), 4 field(s), 0 incomplete"));

    std::vector<LibraryViewModel::Property> flags;
    for (const auto& args : spy)
        if (const auto p = args.at(0).value<LibraryViewModel::Property>();
            p == LibraryViewModel::Property::confirmingSelection || p == LibraryViewModel::Property::lastBatchConfirm)
            flags.push_back(p);
    EXPECT_EQ(flags, (std::vector{LibraryViewModel::Property::confirmingSelection,
                                  LibraryViewModel::Property::lastBatchConfirm,
                                  LibraryViewModel::Property::confirmingSelection}));

    // A second confirmation finds nothing left: the written fields are no longer empty.
    confirm({local});
    EXPECT_EQ(*model->state().lastBatchConfirm, (Outcome{.nothingToConfirm = {"A002.mov"}}));
    EXPECT_EQ(model->state().batchUndoCount, 2);
}

TEST_F(LibraryViewModelBatchConfirmTest, ASecondRequestWhileOneRunsReturnsAtOnce) {
    const auto first = model->batchConfirm().confirmSuggestionsForSelection({local});
    EXPECT_TRUE(model->state().confirmingSelection);
    const auto second = model->batchConfirm().confirmSuggestionsForSelection({member});
    EXPECT_TRUE(second.isFinished()) << "the second request did nothing";
    EXPECT_FALSE(first.isFinished()) << "the first one waits for the main thread";
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(model->state().lastBatchConfirm->clips, 1);
    EXPECT_EQ(values(*own, member).at("scene"), FieldValue::cleared()) << "the dropped request wrote nothing";
    EXPECT_FALSE(model->state().confirmingSelection);
}

TEST_F(LibraryViewModelBatchConfirmTest, ProjectFieldsWithoutAProjectBlockTheWholeBatch) {
    model->mutableState().activeProjectID.reset();
    model->mutableState().suggestedPendingIDs = {local};
    confirm({local, member});
    const auto& state = model->state();
    ASSERT_TRUE(state.lastBatchConfirm);
    EXPECT_EQ(LibraryViewModelBatchConfirm::batchConfirmSummary(*state.lastBatchConfirm),
              "These suggestions include project fields \u2014 open a project first. Nothing was written.");
    ASSERT_TRUE(state.projectGatePrompt);
    EXPECT_EQ(state.projectGatePrompt->reason, LibraryViewModelBatchConfirm::kProjectReason);
    EXPECT_FALSE(values(*primary, local).at("scene").hasContent());
    EXPECT_FALSE(values(*own, member).at("scene").hasContent());
    EXPECT_EQ(state.suggestedPendingIDs, AssetIDSet{local});
    EXPECT_TRUE(state.loggedAssetIDs.empty());
    EXPECT_EQ(state.batchUndoCount, 0);
}

TEST_F(LibraryViewModelBatchConfirmTest, UndoClearsWhatItConfirmedAndKeepsWhatTheLoggerChangedSince) {
    confirm({local});
    confirm({member});
    ASSERT_EQ(model->state().batchUndoCount, 2);
    FieldWrite mine{*profile.field("scene"), FieldValue::scalar("mine"), sidecar::LogSource::user, true};
    ASSERT_TRUE(finished(model->tasks().start("edit", [&](std::stop_token) {
        model->fieldWrites().fireFieldWrite(mine, {local});
    })));
    const auto revision = model->state().tagsRevision;

    undo();

    EXPECT_EQ(values(*primary, local), (Values{{"scene", FieldValue::scalar("mine")},
                                               {"mood", FieldValue::cleared()},
                                               {"words", FieldValue::list({})}}));
    EXPECT_EQ(values(*own, member).at("scene"), FieldValue::cleared()) << "cleared in the clip's own index";
    EXPECT_EQ(values(*own, member).at("mood"), FieldValue::scalar("typed")) << "never confirmed, never cleared";
    const auto& state = model->state();
    EXPECT_EQ(state.batchUndoCount, 0);
    EXPECT_TRUE(state.batchUndo.empty());
    EXPECT_EQ(state.suggestedPendingIDs, (AssetIDSet{local, member}));
    EXPECT_GT(state.tagsRevision, revision);
    EXPECT_TRUE(state.lastBatchConfirm) << "the result box stays until dismissed";

    // Nothing left to undo: no write, no revision.
    const auto after = model->state().tagsRevision;
    undo();
    EXPECT_EQ(model->state().tagsRevision, after);
    model->batchConfirm().dismissLastBatchConfirm();
    EXPECT_FALSE(model->state().lastBatchConfirm);
}

TEST_F(LibraryViewModelBatchConfirmTest, UndoWithNoIndexOpenKeepsTheRecords) {
    confirm({local});
    auto database = model->state().database;
    model->mutableState().database.reset();
    undo();
    EXPECT_EQ(model->state().batchUndoCount, 1);
    EXPECT_EQ(model->state().batchUndo.size(), 1u);
    model->mutableState().database = database;
    EXPECT_EQ(values(*primary, local).at("scene"), FieldValue::scalar("S-local"));
}

TEST_F(LibraryViewModelBatchConfirmTest, PlanReadsEachClipWhereItLivesAndReportsClipsThatLeftTheView) {
    LibraryViewModelBatchConfirm::GatherInputs inputs;
    inputs.profile = profile;
    inputs.namesByID = {{local, "A002.mov"}, {member, "B001.mov"}};
    inputs.videoIDs = {local, member};
    inputs.reasoningDBByID = {{member, own}};
    const auto gone = id(card / "Gone.mov");
    const auto plan =
        LibraryViewModelBatchConfirm::gatherBatchConfirmPlan({gone, member, local}, inputs, *primary);
    EXPECT_EQ(plan.failed, (std::vector<Outcome::Skipped>{{"Gone.mov", "no longer in this view"}}));
    EXPECT_EQ(plan.planned, (std::map<AssetID, std::int64_t>{{member, 1}, {local, 3}}));
    ASSERT_EQ(plan.plan.size(), 4u);
    EXPECT_EQ(plan.plan.front().assetID, member) << "clips in the order given";
    EXPECT_EQ(plan.plan.front().value, FieldValue::scalar("S-member"));

    // Reasoning held in memory is used before the stored one; without any, this clip proposes nothing.
    inputs.cachedReasoning[local] = sidecar::ClipReasoning{};
    const auto cached = LibraryViewModelBatchConfirm::gatherBatchConfirmPlan({local}, inputs, *primary);
    EXPECT_EQ(cached.nothingToConfirm, std::vector<std::string>{"A002.mov"});
    EXPECT_TRUE(cached.plan.empty());

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = LibraryViewModelBatchConfirm::gatherBatchConfirmPlan({member, local}, inputs, *primary,
                                                                              stop.get_token());
    EXPECT_TRUE(stopped.plan.empty() && stopped.nothingToConfirm.empty() && stopped.failed.empty());
}

TEST(BatchConfirmSummary, ReadsAsOneLine) {
    const std::vector<std::pair<Outcome, std::string>> cases = {
        {Outcome{}, "Confirmed nothing."},
        {Outcome{.clips = 1, .fields = 1}, "Confirmed 1 clip \u2014 1 field."},
        {Outcome{.clips = 2, .fields = 1}, "Confirmed 2 clips \u2014 1 field."},
        {Outcome{.clips = 3, .fields = 7, .nothingToConfirm = {"a", "b"}},
         "Confirmed 3 clips \u2014 7 fields \u00B7 2 had nothing left to confirm."},
        {Outcome{.nothingToConfirm = {"a", "b", "c", "d"}}, "Confirmed nothing \u00B7 4 had nothing left to confirm."},
        {Outcome{.clips = 1, .fields = 2, .nothingToConfirm = {"a"}, .failed = {{"x", "1 of 1 field did not take"}}},
         "Confirmed 1 clip \u2014 2 fields \u00B7 1 had nothing left to confirm \u00B7 1 could not be confirmed."},
        {Outcome{.failed = {{"x", "r"}, {"y", "r"}}}, "Confirmed nothing \u00B7 2 could not be confirmed."},
        {Outcome{.clips = 4, .blocked = "No library index is open."}, "No library index is open."},
    };
    for (const auto& [outcome, text] : cases)
        EXPECT_EQ(LibraryViewModelBatchConfirm::batchConfirmSummary(outcome), text) << text;
}

TEST_F(LibraryViewModelBatchConfirmTest, ReReasonForgetsOnlyThePaletteInForce) {
    reason(*own, member, "other", {{"scene", {"old"}}});
    auto& state = model->mutableState();
    const core::ReasoningCacheKey inForce{member, "field", core::TaskIntent::full};
    const core::ReasoningCacheKey other{member, "other", core::TaskIntent::full};
    sidecar::ClipReasoning why;
    why.rationale = "two riders at dusk";
    state.reasoningCache = {{inForce, why}, {other, why}};
    state.reasoningProviderByAsset = {{inForce, "surge"}, {other, "cloud"}};
    EXPECT_EQ(model->reasoning().reasoningRationale(member), "two riders at dusk");
    EXPECT_EQ(model->reasoning().reasoningProvider(member), "surge");
    EXPECT_EQ(model->reasoning().reasoningRationale(local), std::nullopt);
    const auto revision = state.suggestionsRevision;

    ASSERT_TRUE(finished(model->reasoning().reReason(member)));

    EXPECT_EQ(model->reasoning().reasoningRationale(member), std::nullopt);
    EXPECT_EQ(model->reasoning().reasoningProvider(member), std::nullopt);
    EXPECT_EQ(model->state().reasoningCache.count(other), 1u);
    EXPECT_EQ(model->state().reasoningProviderByAsset.count(other), 1u);
    EXPECT_FALSE(index::DatabaseReasoning(*own).reasoning(member, "field")) << "gone from the clip's own index";
    EXPECT_TRUE(index::DatabaseReasoning(*own).reasoning(member, "other"));
    EXPECT_TRUE(index::DatabaseReasoning(*primary).reasoning(local, "field")) << "other clips keep theirs";
    EXPECT_EQ(model->state().suggestionsRevision, revision + 1);
}

} // namespace
} // namespace quillon::app
