#include "app/library/LibraryViewModelReasoning.h"

#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/ClipSuggestion.h"
#include "index/db/Database.h"
#include "index/tables/ai/DatabaseDigest.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/format/ClipReasoning.h"
#include "sidecar/format/ReasoningEntry.h"

namespace quillon::app {
namespace {

using namespace test;

// A load of volume A whose grid also holds a clip of volume B (a project member): the primary index is
// A's, the member's own index is B's.
class LibraryViewModelReasoningTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", volB / "B001.mov");
        open({card});
        primary = model->state().database;
        ASSERT_TRUE(primary);
        const auto now = std::chrono::system_clock::now();
        const core::MediaAsset record(member, member.rawValue(), core::MediaKind::video, 1, {}, now);
        auto& state = model->mutableState();
        state.assetByID.emplace(member, record);
        state.materializedMemberVolume[member] = volB;
        index::DatabaseAssets(*primary).upsert(record, now);
        const auto write = model->routing().resolveWriteDatabase(member);
        ASSERT_TRUE(write);
        own = write->db;
        ASSERT_NE(own, primary);
    }

    static void store(index::Database& db, const AssetID& id, const std::string& profile, const std::string& rationale) {
        sidecar::ClipReasoning reasoning;
        reasoning.rationale = rationale;
        index::DatabaseReasoning(db).storeReasoning(id, profile, reasoning, {}, {}, {}, {}, {}, core::unixTime(10));
    }
    static std::optional<std::string> rationale(const std::optional<index::DatabaseReasoning::StoredReasoning>& stored) {
        if (!stored || !stored->reasoning) return std::nullopt;
        return stored->reasoning->rationale;
    }
    static bool has(index::Database& db, const AssetID& id, const std::string& profile) {
        return index::DatabaseReasoning(db).reasoning(id, profile).has_value();
    }

    const AssetID member{(volB / "B001.mov").string()};
    const AssetID local{(volA / "Card" / "A002.mov").string()};
    std::shared_ptr<index::Database> primary, own;
};

TEST_F(LibraryViewModelReasoningTest, ReadsPreferTheClipsOwnIndexAndFallBackToThePrimary) {
    auto& reasoning = model->reasoning();
    store(*primary, member, "p", "from the primary");
    EXPECT_EQ(rationale(reasoning.routedStoredReasoning(member, "p")), "from the primary");
    ASSERT_EQ(reasoning.routedReasoningEntries(member).size(), 1u);
    EXPECT_EQ(reasoning.routedReasoningEntries(member).front().profileID, "p");

    store(*own, member, "p", "from its own index");
    EXPECT_EQ(rationale(reasoning.routedStoredReasoning(member, "p")), "from its own index");
    EXPECT_FALSE(reasoning.routedStoredReasoning(member, "other"));
    EXPECT_TRUE(reasoning.routedReasoningEntries(AssetID((volB / "none.mov").string())).empty());

    store(*primary, local, "p", "a clip of the primary");
    EXPECT_EQ(rationale(reasoning.routedStoredReasoning(local, "p")), "a clip of the primary");

    model->mutableState().database = nullptr;
    EXPECT_EQ(rationale(reasoning.routedStoredReasoning(member, "p")), "from its own index") << "no primary needed";
    EXPECT_FALSE(reasoning.routedStoredReasoning(local, "p")) << "nothing to ask";
}

TEST_F(LibraryViewModelReasoningTest, ClearingReachesBothIndexesButNeverAReadOnlyOne) {
    auto& reasoning = model->reasoning();
    for (auto* db : {primary.get(), own.get()})
        for (const char* profile : {"p", "q"}) store(*db, member, profile, "r");

    reasoning.clearReasoningEverywhere(member, std::string("p"));
    EXPECT_FALSE(has(*own, member, "p"));
    EXPECT_FALSE(has(*primary, member, "p"));
    EXPECT_TRUE(has(*own, member, "q"));
    EXPECT_TRUE(has(*primary, member, "q"));
    reasoning.clearReasoningEverywhere(member, std::nullopt);
    EXPECT_FALSE(has(*own, member, "q"));
    EXPECT_FALSE(has(*primary, member, "q"));

    // The same index file, read-only, as the primary.
    for (auto* db : {primary.get(), own.get()}) store(*db, member, "p", "r");
    index::Database::Options readOnly;
    readOnly.readOnly = true;
    model->mutableState().database = std::make_shared<index::Database>(primary->url(), readOnly);
    reasoning.clearReasoningEverywhere(member, std::nullopt);
    EXPECT_FALSE(has(*own, member, "p"));
    EXPECT_TRUE(has(*primary, member, "p")) << "a read-only primary is left alone";
}

TEST_F(LibraryViewModelReasoningTest, TheClipsOwnIndexComposesTheSuggestionOnlyWhenItHoldsTextEvidence) {
    core::FieldDef::Init field;
    field.key = "venue";
    field.label = "Venue";
    field.kind = core::FieldKind::text;
    core::LogSelectorProfile::Init init;
    init.id = "p";
    init.name = "P";
    init.fields = {core::FieldDef(std::move(field))};
    const core::LogSelectorProfile profile(std::move(init));
    index::DatabaseDigest(*primary).replaceDigestSuggestions(
        "project", {{"project", member, "venue", std::nullopt, "Stadium A", std::nullopt}}, core::UnixTime{});
    const auto venue = [&]() -> std::optional<std::string> {
        const auto suggestion = model->reasoning().routedSuggestClip(member, profile, std::nullopt, 0.0, std::nullopt, {});
        if (!suggestion) return std::string("(none)");
        for (const auto& f : suggestion->fields)
            if (f.key == "venue" && !f.values.empty()) return f.values.front();
        return std::nullopt;
    };

    EXPECT_EQ(venue(), "Stadium A") << "no evidence in its own index: the primary composes";
    own->exec("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES ('" +
              member.rawValue() + "', 'en', 'm', 0, 1, 'hello')");
    EXPECT_EQ(venue(), std::nullopt) << "its own index has evidence: its answer is final";

    model->mutableState().database = nullptr;
    EXPECT_EQ(venue(), "(none)") << "no primary, no suggestion";
}

} // namespace
} // namespace quillon::app
