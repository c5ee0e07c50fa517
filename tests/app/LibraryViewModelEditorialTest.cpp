#include "app/library/LibraryViewModelEditorial.h"

#include "LibraryViewModelEditsFixture.h"
#include "RecordingKeelson.h"
#include "app/library/LibraryViewModelAssertions.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <cmath>
#include <limits>

namespace quillon::app {
namespace {

using namespace test;
using Verdict = LibraryViewModelEditorial::EditorialVerdict;
using Property = LibraryViewModel::Property;

class LibraryViewModelEditorialTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        defaults->setBool("Quillon.sidecar.emitXMP", true);
        keelson = std::make_shared<RecordingKeelson>();
        model->mutableState().keelson = keelson;
    }

    void run(const std::function<void(std::stop_token)>& edit) {
        ASSERT_TRUE(finished(model->tasks().start("edit", edit)));
    }
    LibraryViewModelEditorial& editorial() { return model->editorial(); }
    std::optional<ShownKeyFlash> flash() const { return model->state().keyFlash; }
    // Clips of volume A known to the model and the primary index, `count` more each call.
    IDs clipsOnA(int count) {
        IDs ids;
        for (int i = 0; i < count; ++i, ++made) {
            const auto path = card / ("X" + std::to_string(100 + made) + ".mov");
            writeFile(path, "x");
            ids.push_back(id(path));
            const core::MediaAsset record(ids.back(), path.string(), core::MediaKind::video, 1, {},
                                          std::chrono::system_clock::now());
            model->mutableState().assetByID.emplace(ids.back(), record);
            index::DatabaseAssets(*primary).upsert(record, std::chrono::system_clock::now());
        }
        return ids;
    }
    // Every label starting with `prefix` that an activity showed while `body` ran, in order.
    std::vector<std::string> activityLabels(const std::string& prefix, const std::function<void()>& body) {
        std::vector<std::string> labels;
        const auto connection = QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property property) {
            if (property != Property::activities) return;
            for (const auto& [key, activity] : model->activity().activities())
                if (activity.label.starts_with(prefix) && (labels.empty() || labels.back() != activity.label))
                    labels.push_back(activity.label);
        });
        body();
        QObject::disconnect(connection);
        return labels;
    }

    std::shared_ptr<RecordingKeelson> keelson;
    int made = 0;
};

TEST_F(LibraryViewModelEditorialTest, TitlesAndNotesLandInTheClipsOwnIndexOrAreRefusedWithALineAndAFlash) {
    struct Case {
        const char* what;
        std::function<void(const std::optional<std::string>&, const AssetID&)> set;
        std::function<std::optional<std::string>(index::Database&, const AssetID&)> read;
        const char* refusal;
        const char* flash;
        bool bumpsRevision;
    };
    const std::vector<Case> cases{
        {"title", [&](const auto& text, const auto& clip) { editorial().setTitle(text, clip); },
         [](index::Database& db, const AssetID& clip) { return index::DatabaseUserScalars(db).title(clip); },
         "title write REFUSED (no writable index for its volume) \u2014 C003.mov",
         "Title not saved \u2014 no writable index for this clip's volume", false},
        {"notes", [&](const auto& text, const auto& clip) { editorial().setNotes(text, clip); },
         [](index::Database& db, const AssetID& clip) { return index::DatabaseUserScalars(db).notes(clip); },
         "note write REFUSED (no writable index for its volume) \u2014 C003.mov",
         "Note not saved \u2014 no writable index for this clip's volume", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto revision = model->state().tagsRevision;
        run([&](std::stop_token) {
            c.set(std::string("Kick-off"), local);
            c.set(std::string("Corner"), member);
        });
        EXPECT_EQ(c.read(*primary, local), "Kick-off");
        EXPECT_EQ(c.read(*own, member), "Corner") << "B's clip lands in B's index";
        EXPECT_EQ(c.read(*primary, member), std::nullopt);
        EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{local.rawValue(), member.rawValue()}));
        EXPECT_EQ(model->state().tagsRevision, revision + (c.bumpsRevision ? 2 : 0));

        const auto seq = model->state().keyFlashSeq;
        run([&](std::stop_token) {
            c.set(std::string("lost?"), offline);
            c.set(std::string("lost?"), offline);
        });
        EXPECT_EQ(flash(), (ShownKeyFlash{KeyFlash::line(KeyFlash::Kind::blocked, c.flash), seq + 2}))
            << "one flash per attempt";
        EXPECT_TRUE(breadcrumbWritten(c.refusal));
        EXPECT_TRUE(pumpUntil([&] { return countOf(c.refusal) == 2u; }));

        run([&](std::stop_token) { c.set(std::string("ghost"), id(card / "not-loaded.mov")); });
        EXPECT_EQ(model->state().keyFlashSeq, seq + 2) << "a clip that is not loaded: nothing at all";
        model->sidecarWriteThrough().flush();
        ASSERT_TRUE(pumpUntil([&] { return pendingSidecars().empty(); }));
    }
}

TEST_F(LibraryViewModelEditorialTest, TagsAreTrimmedCountedAndRemovedAndAnOfflineClipStaysSilent) {
    const auto revision = model->state().tagsRevision;
    run([&](std::stop_token) {
        editorial().applyUserTag("  goal \n", member);
        editorial().applyUserTag(" \t ", member);
        editorial().applyUserTag("goal", offline);
    });
    EXPECT_EQ(index::DatabaseNativeFields(*own).tags(member, index::TagSource::user), std::vector<std::string>{"goal"});
    EXPECT_EQ(model->state().userAnnotatedAssetIDs, std::set<AssetID>{member});
    EXPECT_EQ(model->state().tagsRevision, revision + 1) << "blank and offline tags change nothing";
    EXPECT_EQ(pendingSidecars(), std::vector<std::string>{member.rawValue()});
    const auto vocabulary = model->tagVocabulary().snapshot();
    ASSERT_EQ(vocabulary.size(), 1u);
    EXPECT_EQ(vocabulary[0].tag, "goal");
    EXPECT_FALSE(model->state().keyFlash) << "tags refuse silently";

    run([&](std::stop_token) {
        editorial().removeUserTag("goal", member);
        editorial().removeUserTag("goal", offline);
    });
    EXPECT_TRUE(index::DatabaseNativeFields(*own).tags(member, index::TagSource::user).empty());
    EXPECT_EQ(model->state().tagsRevision, revision + 3) << "a removal counts also without an index";
    EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{member.rawValue(), offline.rawValue()}));
    EXPECT_EQ(model->state().userAnnotatedAssetIDs, std::set<AssetID>{member}) << "a removal keeps the mark";
    EXPECT_EQ(model->tagVocabulary().snapshot().size(), 1u);
}

TEST_F(LibraryViewModelEditorialTest, WithBothSidecarFormatsOffEditsStillLandButQueueNothing) {
    defaults->setBool("Quillon.sidecar.emitXMP", false);
    defaults->setBool("Quillon.sidecar.emitQuillJSON", false);
    run([&](std::stop_token) {
        editorial().setTitle(std::string("T"), local);
        editorial().setNotes(std::string("N"), local);
        editorial().applyUserTag("t", local);
        editorial().setRating(3, local);
    });
    EXPECT_EQ(index::DatabaseUserScalars(*primary).title(local), "T");
    EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(local), 3);
    EXPECT_TRUE(pendingSidecars().empty());
}

TEST_F(LibraryViewModelEditorialTest, RatingsAndReviewFlagsLandInTheClipsOwnIndexAndArePushed) {
    run([&](std::stop_token) {
        editorial().setRating(4, member);
        editorial().setRating(2, offline);
        editorial().setReviewFlag(-1, member);
    });
    EXPECT_EQ(index::DatabaseUserScalars(*own).rating(member), 4);
    EXPECT_EQ(index::DatabaseUserScalars(*own).reviewFlag(member), -1) << "the flag lands in B's index";
    EXPECT_EQ(index::DatabaseUserScalars(*primary).reviewFlag(member), std::nullopt);
    EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{member.rawValue(), offline.rawValue()}))
        << "an unstored rating is still queued";
    EXPECT_EQ(model->state().reviewFlagByAsset.at(member), -1);
    EXPECT_TRUE(model->state().ratingByAsset.empty()) << "the callers keep the rating map";
    using Post = RecordingKeelson::Post;
    EXPECT_EQ(keelson->takePosts(),
              (std::vector<Post>{{"rating", 4.0, member.rawValue()},
                                 {"rating", 2.0, offline.rawValue()},
                                 {"pick", std::string("reject"), member.rawValue()}}));

    // Toggling the same flag clears it; the other flag replaces it.
    run([&](std::stop_token) { editorial().toggleReviewFlag(-1, member); });
    EXPECT_FALSE(model->state().reviewFlagByAsset.contains(member));
    EXPECT_EQ(index::DatabaseUserScalars(*own).reviewFlag(member), std::nullopt);
    run([&](std::stop_token) { editorial().toggleReviewFlag(1, member); });
    run([&](std::stop_token) { editorial().toggleReviewFlag(-1, member); });
    EXPECT_EQ(index::DatabaseUserScalars(*own).reviewFlag(member), -1);
    EXPECT_EQ(keelson->takePosts(), (std::vector<Post>{{"pick", std::nullopt, member.rawValue()},
                                                       {"pick", std::string("pick"), member.rawValue()},
                                                       {"pick", std::string("reject"), member.rawValue()}}));

    // The rate-and-advance key shows the rating at once and stores it in the clip's index.
    model->mutableState().selection = local;
    const auto rated = model->keyboard().setRatingAndAdvance(5, local);
    EXPECT_EQ(model->state().ratingByAsset.at(local), 5);
    ASSERT_TRUE(finished(rated));
    EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(local), 5);
    EXPECT_NE(model->state().selection, std::optional<AssetID>(local));
}

TEST_F(LibraryViewModelEditorialTest, NoAssertionIsSentWithoutSharingAModelOrALoadedClip) {
    const auto stray = id(card / "never-loaded.mov");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        AssetID clip;
    };
    const std::vector<Case> cases{
        {"sharing off", [&] { model->mutableState().shareMetadataWithKeelson = false; }, local},
        {"no shared-storage model", [&] { model->mutableState().keelson.reset(); }, local},
        {"clip not loaded", [] {}, stray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model->mutableState().shareMetadataWithKeelson = true;
        model->mutableState().keelson = keelson;
        c.arrange();
        run([&](std::stop_token) { model->assertions().pushAssertion("rating", 3.0, c.clip); });
        EXPECT_TRUE(keelson->takePosts().empty());
    }
    model->mutableState().shareMetadataWithKeelson = true;
    model->mutableState().keelson = keelson;
    run([&](std::stop_token) { model->assertions().pushAssertion("rating", 3.0, local); });
    EXPECT_EQ(keelson->takePosts().size(), 1u) << "the same push goes out once nothing stands in its way";
}

TEST_F(LibraryViewModelEditorialTest, ServerRatingsRoundHalvesAwayFromZeroAndSkipWhatNoIntegerHolds) {
    struct Case {
        double value;
        std::optional<std::int64_t> rating;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& c : std::vector<Case>{{3.5, 4},
                                           {-2.5, -3},
                                           {2.49, 2},
                                           {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
                                           {9223372036854775808.0, std::nullopt},
                                           {1e300, std::nullopt},
                                           {inf, std::nullopt},
                                           {-inf, std::nullopt},
                                           {std::nan(""), std::nullopt}})
        EXPECT_EQ(LibraryViewModelAssertions::ratingFromAssertion(c.value), c.rating) << c.value;
}

TEST_F(LibraryViewModelEditorialTest, AdoptedAssertionsFillOnlyWhatTheClipLacksAndAreNeverSentBack) {
    const auto& asset = model->state().assetByID.at(local);
    struct Case {
        const char* what;
        std::vector<core::KSAssertion> served;
        std::optional<std::int64_t> localRating, localFlag;
        std::optional<std::int64_t> rating, flag; // afterwards, in the maps
    };
    const std::vector<Case> cases{
        {"rating adopted", {assertion("rating", 3.5)}, {}, {}, 4, {}},
        {"negative half", {assertion("rating", -2.5)}, {}, {}, -3, {}},
        {"local rating wins", {assertion("rating", 3.5)}, 2, {}, 2, {}},
        {"not finite", {assertion("rating", std::numeric_limits<double>::infinity())}, {}, {}, {}, {}},
        {"rating as text", {assertion("rating", std::string("4"))}, {}, {}, {}, {}},
        {"pick adopted", {assertion("pick", std::string("reject"))}, {}, {}, {}, -1},
        {"unknown pick clears", {assertion("pick", std::string("maybe"))}, {}, {}, {}, {}},
        {"unknown pick with a flag", {assertion("pick", std::string("maybe"))}, {}, 1, {}, 1},
        {"other key and colour ignored",
         {assertion("rating", 5.0, "stars"), assertion("color", std::string("red"))}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& state = model->mutableState();
        state.consumedAssertions.clear();
        state.ratingByAsset.clear();
        state.reviewFlagByAsset.clear();
        if (c.localRating) state.ratingByAsset[local] = *c.localRating;
        if (c.localFlag) state.reviewFlagByAsset[local] = *c.localFlag;
        keelson->served = c.served;
        run([&](std::stop_token) { model->assertions().consumeAssertions(asset); });
        const auto& after = model->state();
        EXPECT_EQ(after.ratingByAsset.contains(local) ? std::optional(after.ratingByAsset.at(local)) : std::nullopt, c.rating);
        EXPECT_EQ(after.reviewFlagByAsset.contains(local) ? std::optional(after.reviewFlagByAsset.at(local)) : std::nullopt,
                  c.flag);
        if (c.rating && !c.localRating) {
            EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(local), c.rating);
        }
        EXPECT_TRUE(keelson->takePosts().empty()) << "adopted values are not pushed back";
        EXPECT_EQ(after.assertionPushSuppression, 0);
    }

    // A clip is read once per run, even when the read brought nothing.
    const auto reads = keelson->reads;
    keelson->served.clear();
    model->mutableState().consumedAssertions.clear();
    run([&](std::stop_token) {
        model->assertions().consumeAssertions(asset);
        model->assertions().consumeAssertions(asset);
    });
    EXPECT_EQ(keelson->reads, reads + 1);
    keelson->available = false;
    model->mutableState().consumedAssertions.clear();
    run([&](std::stop_token) { model->assertions().consumeAssertions(asset); });
    EXPECT_EQ(keelson->reads, reads + 1) << "a server without assertions is not asked";
}

TEST_F(LibraryViewModelEditorialTest, BatchVerdictsWriteInChunksWithProgressAndCountWhatWasNotSaved) {
    auto clips = clipsOnA(21);
    std::vector<std::string> labels = activityLabels("Rejecting", [&] {
        run([&](std::stop_token stop) { editorial().batchSetEditorial(Verdict::reviewFlag(-1), clips, stop); });
    });
    EXPECT_EQ(labels, (std::vector<std::string>{"Rejecting 21 clips\u2026", "Rejecting 20/21 clips\u2026",
                                                "Rejecting 21/21 clips\u2026"}));
    EXPECT_TRUE(model->activity().activities().empty()) << "the row is removed at the end";
    for (const auto& clip : clips) EXPECT_EQ(model->state().reviewFlagByAsset.at(clip), -1);
    EXPECT_EQ(index::DatabaseUserScalars(*primary).reviewFlag(clips.back()), -1);
    EXPECT_EQ(keelson->takePosts().size(), 21u);
    EXPECT_FALSE(model->state().keyFlash) << "everything saved: no report";

    // A flag of 0 clears the map, writes 0 and pushes no value; 20 clips show no row.
    clips.pop_back();
    labels = activityLabels("Flagging", [&] { run([&](std::stop_token) { editorial().batchSetEditorial(Verdict::reviewFlag(0), clips); }); });
    EXPECT_TRUE(labels.empty());
    EXPECT_FALSE(model->state().reviewFlagByAsset.contains(clips.front()));
    EXPECT_EQ(index::DatabaseUserScalars(*primary).reviewFlag(clips.front()), 0);
    const auto posts = keelson->takePosts();
    ASSERT_EQ(posts.size(), 20u);
    EXPECT_EQ(posts.front(), (RecordingKeelson::Post{"pick", std::nullopt, clips.front().rawValue()}));

    // Clearing ratings on 45 clips: three chunks.
    auto many = clipsOnA(45);
    labels = activityLabels("Clearing", [&] { run([&](std::stop_token) { editorial().batchSetEditorial(Verdict::rating(std::nullopt), many); }); });
    EXPECT_EQ(labels, (std::vector<std::string>{"Clearing ratings on 45 clips\u2026", "Clearing ratings on 20/45 clips\u2026",
                                                "Clearing ratings on 40/45 clips\u2026", "Clearing ratings on 45/45 clips\u2026"}));
}

TEST_F(LibraryViewModelEditorialTest, BatchReportsNameRefusalsAndOfflineBatchesChangeNothing) {
    struct Case {
        const char* what;
        IDs ids;
        std::optional<std::string> report;
        bool revisionMoves;
    };
    const auto other = id(volB / "Gone" / "C004.mov");
    model->mutableState().assetByID.emplace(other, core::MediaAsset(other, other.rawValue(), core::MediaKind::video, 1, {},
                                                                    std::chrono::system_clock::now()));
    model->mutableState().materializedMemberVolume[other] = volB;
    model->mutableState().offlineAssetIDs.insert(other);
    const std::vector<Case> cases{
        {"all offline", {offline, other}, "2 of 2 clips not saved \u2014 no writable index for their volume", false},
        {"one of three refused", {local, offline, member}, "1 of 3 clips not saved \u2014 no writable index for their volume", true},
        {"one clip, offline", {offline}, "1 of 1 clip not saved \u2014 no writable index for their volume", false},
        {"all saved", {local, member}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model->mutableState().keyFlash.reset();
        const auto revision = model->state().tagsRevision;
        run([&](std::stop_token) { editorial().batchSetEditorial(Verdict::colorLabel("red"), c.ids); });
        if (c.report)
            EXPECT_EQ(flash()->value, KeyFlash::line(KeyFlash::Kind::blocked, *c.report));
        else
            EXPECT_FALSE(flash());
        EXPECT_EQ(model->state().tagsRevision != revision, c.revisionMoves) << "one bump per chunk that applied";
    }
    EXPECT_TRUE(breadcrumbWritten("REFUSED editorial write \u2014 no writable index for C004.mov"));
    EXPECT_EQ(countOf("REFUSED editorial write \u2014 no writable index for C003.mov"), 3u);
    EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{local.rawValue(), member.rawValue()}))
        << "only applied clips are marked";
}

TEST_F(LibraryViewModelEditorialTest, ARejectBatchReloadsTheShownRejectedClipsPerChunk) {
    model->mutableState().showingRejectedClips = true;
    int reloads = 0;
    QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property property) {
        reloads += property == Property::rejectedClips ? 1 : 0;
    });
    run([&](std::stop_token) { editorial().batchSetEditorial(Verdict::reviewFlag(-1), {local}); });
    EXPECT_EQ(model->state().rejectedClips, IDs{local}) << "a grid clip flagged rejected is listed";
    EXPECT_EQ(reloads, 1);
}

TEST_F(LibraryViewModelEditorialTest, BakedValuesLandPerClipInChunksWithProgressAndRefusalCounts) {
    model->mutableState().activeProjectID = "p1";
    const index::FieldWrite action{field("action", core::FieldKind::text, core::FieldTarget::logField),
                                   index::FieldValue::scalar("tackle"), sidecar::LogSource::user, true};
    const index::FieldWrite stars{field("stars", core::FieldKind::rating, core::FieldTarget::rating),
                                  index::FieldValue::scalar("4"), sidecar::LogSource::user, true};
    auto clips = clipsOnA(21);
    std::vector<LibraryViewModelFieldWrites::BakeItem> items;
    for (const auto& clip : clips) items.push_back({clip, {action}});
    items.front().writes = {stars};
    items.push_back({offline, {action}});
    items.push_back({local, {}});
    LibraryViewModelFieldWrites::BakeResult result;
    const auto revision = model->state().tagsRevision;
    const auto labels = activityLabels("Baking", [&] {
        run([&](std::stop_token) { result = model->fieldWrites().bakeFieldWritesBatch(items); });
    });
    EXPECT_EQ(result, (LibraryViewModelFieldWrites::BakeResult{21, 21, 1}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Baking metadata from 22 filenames \u2014 0 done",
                                                "Baking metadata from 22 filenames \u2014 20 done",
                                                "Baking metadata from 22 filenames \u2014 21 done"}))
        << "the empty item is dropped; the refused one is never done";
    EXPECT_TRUE(model->activity().activities().empty());
    EXPECT_TRUE(breadcrumbWritten("REFUSED field write \u2014 no writable index for bake of C003.mov"));
    EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(clips.front()), 4);
    EXPECT_FALSE(model->state().loggedAssetIDs.contains(clips.front())) << "a rating alone is no log data";
    EXPECT_TRUE(model->state().loggedAssetIDs.contains(clips.back()));
    EXPECT_EQ(model->state().tagsRevision, revision + 2) << "one bump per chunk that landed";
    EXPECT_EQ(pendingSidecars().size(), 21u);

    // Nothing lands: the chunk still marks (nothing) and does not announce; empty lists do nothing at all.
    const auto before = model->state().tagsRevision;
    run([&](std::stop_token) {
        result = model->fieldWrites().bakeFieldWritesBatch({{offline, {action}}});
        EXPECT_EQ(model->fieldWrites().bakeFieldWritesBatch({{local, {}}}), LibraryViewModelFieldWrites::BakeResult{});
    });
    EXPECT_EQ(result, (LibraryViewModelFieldWrites::BakeResult{0, 0, 1}));
    EXPECT_EQ(model->state().tagsRevision, before);
}

TEST_F(LibraryViewModelEditorialTest, WithoutAProjectTheBakeDropsPaletteFieldsAndKeepsStandardOnes) {
    const index::FieldWrite action{field("action", core::FieldKind::text, core::FieldTarget::logField),
                                   index::FieldValue::scalar("tackle"), sidecar::LogSource::user, true};
    const index::FieldWrite stars{field("stars", core::FieldKind::rating, core::FieldTarget::rating),
                                  index::FieldValue::scalar("3"), sidecar::LogSource::user, true};
    LibraryViewModelFieldWrites::BakeResult result;
    run([&](std::stop_token) {
        result = model->fieldWrites().bakeFieldWritesBatch({{local, {action, stars}}, {member, {action}}});
    });
    EXPECT_EQ(result, (LibraryViewModelFieldWrites::BakeResult{1, 1, 0}));
    ASSERT_TRUE(model->state().projectGatePrompt);
    EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(local), 3);
    EXPECT_TRUE(index::DatabaseLogFields(*primary).logFields(local).empty());
    EXPECT_TRUE(index::DatabaseLogFields(*own).logFields(member).empty());
}

} // namespace
} // namespace quillon::app
