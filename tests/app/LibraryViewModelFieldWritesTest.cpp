#include "app/library/LibraryViewModelFieldWrites.h"

#include "LibraryViewModelVolumesFixture.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelSidecarWrites.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarPaths.h"

#include <QSignalSpy>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldDef;
using core::FieldKind;
using core::FieldTarget;
using index::FieldValue;
using index::FieldWrite;
using IDs = std::vector<AssetID>;

FieldDef field(std::string key, FieldKind kind, std::optional<FieldTarget> target = std::nullopt) {
    FieldDef::Init init;
    init.key = key;
    init.label = key;
    init.kind = kind;
    init.target = target;
    return FieldDef(std::move(init));
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The volumes fixture: a clip of A, one of B with B's own index, one without a writable index.
class LibraryViewModelFieldWritesTest : public LibraryViewModelVolumesFixture {
protected:
    IDs fire(const std::vector<FieldWrite>& writes, const IDs& ids, bool announce = true) {
        IDs landed;
        EXPECT_TRUE(finished(model->tasks().start("fire", [&](std::stop_token) {
            landed = model->fieldWrites().fireFieldWrites(writes, ids, announce);
        })));
        return landed;
    }
    static std::optional<std::string> stored(index::Database& db, const AssetID& id, const std::string& key) {
        const auto fields = index::DatabaseLogFields(db).logFields(id);
        const auto it = fields.find(key);
        if (it == fields.end() || !it->second.value.text()) return std::nullopt;
        return *it->second.value.text();
    }
    bool breadcrumbWritten(const std::string& event) {
        return pumpUntil([&] {
            const auto events = breadcrumbs();
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    }
    std::size_t countOf(const std::string& event) {
        const auto events = breadcrumbs();
        return std::count(events.begin(), events.end(), event);
    }
    FieldWrite value(const std::string& key, const std::string& text, sidecar::LogSource source = sidecar::LogSource::user) {
        return FieldWrite{field(key, FieldKind::text, FieldTarget::logField), FieldValue::scalar(text), source, true};
    }
};

TEST_F(LibraryViewModelFieldWritesTest, AValueLandsInEachClipsOwnIndexAndItsSidecarsAfterTheQuietPeriod) {
    defaults->setBool("Quillon.sidecar.emitXMP", true);
    model->mutableState().activeProjectID = "p1";
    const auto revision = model->state().tagsRevision;

    const auto landed = fire({value("action", "tackle")}, {local, offline, member});
    EXPECT_EQ(landed, (IDs{local, member})) << "the clip without a writable index is refused";
    EXPECT_EQ(stored(*primary, local, "action"), "tackle");
    EXPECT_EQ(stored(*own, member, "action"), "tackle") << "B's clip lands in B's index";
    EXPECT_EQ(stored(*primary, member, "action"), std::nullopt) << "not in the primary";
    EXPECT_TRUE(breadcrumbWritten("REFUSED field write \u2014 no writable index for action"));
    EXPECT_EQ(model->state().loggedAssetIDs, (std::set<AssetID>{local, member}));
    EXPECT_EQ(model->state().tagsRevision, revision + 1);

    // Only the landed clips wait for their sidecars; nothing is on disk before the quiet period.
    EXPECT_EQ(model->state().sidecarWriteBackPending, 2);
    EXPECT_EQ(model->sidecarWriteThrough().coalescer().pendingCount(), 2);
    const auto localJSON = sidecar::SidecarPaths::quillJSONURL(local.rawValue());
    const auto memberJSON = sidecar::SidecarPaths::quillJSONURL(member.rawValue());
    EXPECT_FALSE(fs::exists(localJSON));

    ASSERT_TRUE(breadcrumbWritten("write-through sidecar \u2014 A002.mov"));
    ASSERT_TRUE(breadcrumbWritten("write-through sidecar \u2014 B001.mov"));
    EXPECT_NE(slurp(localJSON).find("tackle"), std::string::npos);
    EXPECT_NE(slurp(memberJSON).find("tackle"), std::string::npos) << "written from B's own index";
    for (const auto& clip : {local, member})
        EXPECT_TRUE(fs::exists(*sidecar::SidecarPaths::xmpURLForAssetID(clip.rawValue(), clip.rawValue())));
    ASSERT_TRUE(pumpUntil([&] { return model->state().sidecarWriteBackPending == 0; }));
}

TEST_F(LibraryViewModelFieldWritesTest, TheWriterRetriesAClipWithoutAnIndexAndDropsOneWhoseFileIsGone) {
    const AssetID gone{(volA / "Card" / "A010.mp4").string()};
    IDs retry;
    ASSERT_TRUE(finished(model->tasks().start("write", [&](std::stop_token) {
        fs::remove(gone.rawValue());
        retry = model->sidecarWrites().writeSidecarsNow({local, offline, gone});
    })));
    EXPECT_EQ(retry, IDs{offline});
    EXPECT_TRUE(breadcrumbWritten("write-through sidecar NOT WRITTEN, will retry \u2014 C003.mov"));
    EXPECT_TRUE(breadcrumbWritten("write-through sidecar DROPPED (file is gone) \u2014 A010.mp4"));
    EXPECT_TRUE(breadcrumbWritten("write-through sidecar \u2014 A002.mov"));
    EXPECT_TRUE(fs::exists(sidecar::SidecarPaths::quillJSONURL(local.rawValue())));

    defaults->setBool("Quillon.sidecar.emitQuillJSON", false);
    ASSERT_TRUE(finished(model->tasks().start("write", [&](std::stop_token) {
        retry = model->sidecarWrites().writeSidecarsNow({offline});
    })));
    EXPECT_EQ(retry, IDs{}) << "both formats off: nothing written, nothing retried";
    EXPECT_EQ(countOf("write-through sidecar NOT WRITTEN, will retry \u2014 C003.mov"), 1u);
}

TEST_F(LibraryViewModelFieldWritesTest, TheQuitFlushWritesPendingSidecarsAtOnce) {
    model->mutableState().activeProjectID = "p1";
    ASSERT_EQ(fire({value("action", "pass")}, {local}), IDs{local});
    const auto flushed = model->sidecarWriteThrough().flush();
    ASSERT_TRUE(pumpUntil([&] { return flushed.isFinished(); }, 2.5)) << "well before the 3 s quiet period";
    EXPECT_NE(slurp(sidecar::SidecarPaths::quillJSONURL(local.rawValue())).find("pass"), std::string::npos);
    EXPECT_EQ(model->state().sidecarWriteBackPending, 0);
}

TEST_F(LibraryViewModelFieldWritesTest, GuardsDropAIFanOutAndPaletteFieldsWithoutAProject) {
    const FieldWrite rating{field("stars", FieldKind::rating, FieldTarget::rating), FieldValue::scalar("4"),
                            sidecar::LogSource::user, true};

    // No active project: the prompt is raised, the rating still lands, the palette field does not.
    EXPECT_EQ(fire({value("action", "tackle"), rating}, {local}), IDs{local});
    ASSERT_TRUE(model->state().projectGatePrompt);
    EXPECT_EQ(model->state().projectGatePrompt->reason, LibraryViewModelFieldWrites::kProjectReason);
    EXPECT_EQ(stored(*primary, local, "action"), std::nullopt);
    EXPECT_EQ(index::DatabaseUserScalars(*primary).rating(local), 4);

    // Over two clips an AI value is refused and the person's value goes through; for one clip it lands.
    model->mutableState().activeProjectID = "p1";
    const auto revision = model->state().tagsRevision;
    EXPECT_EQ(fire({value("action", "run"), value("shot", "wide", sidecar::LogSource::ai)}, {local, member}, false),
              (IDs{local, member}));
    EXPECT_TRUE(breadcrumbWritten("REFUSED ai fan-out \u2014 shot \u2192 2 clips"));
    EXPECT_EQ(stored(*own, member, "action"), "run");
    EXPECT_EQ(stored(*primary, local, "shot"), std::nullopt);
    EXPECT_EQ(model->state().tagsRevision, revision) << "not announced";
    EXPECT_EQ(fire({value("shot", "wide", sidecar::LogSource::ai)}, {local}), IDs{local});
    EXPECT_EQ(stored(*primary, local, "shot"), "wide");

    // A value landing on several clips lists each once.
    EXPECT_EQ(fire({value("action", "a"), value("side", "b")}, {member, local, member}), (IDs{member, local}));
}

TEST_F(LibraryViewModelFieldWritesTest, StampBatchesAccumulateIntoOneFlashAndRefusalsFlashBlocked) {
    auto& writes = model->fieldWrites();
    const auto batch = writes.beginStampBatch();
    writes.confirmStamp(batch, {"Action", {"gain", "tackle"}});
    writes.confirmStamp(batch, {"Side", {}});
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::line(KeyFlash::Kind::tagStamped, "Action = gain, tackle \u00b7 Side cleared"));
    EXPECT_EQ(model->state().lastPaletteKeyOutcome, "palette stamp \u2014 Action = gain, tackle \u00b7 Side cleared");
    const auto seq = model->state().keyFlash->seq;

    writes.reportStampRefused("Side");
    EXPECT_EQ(model->state().keyFlash, (ShownKeyFlash{KeyFlash::line(KeyFlash::Kind::blocked, "Side \u2014 not saved"), seq + 1}));
    EXPECT_TRUE(breadcrumbWritten("palette stamp \u2014 Side: write did NOT land (nothing was saved)"));

    for (int i = 0; i < 8; ++i) writes.beginStampBatch();
    EXPECT_EQ(model->state().stampBatches.size(), 9u);
    const auto lowest = model->state().stampBatches.begin()->first;
    writes.beginStampBatch();
    EXPECT_EQ(model->state().stampBatches.size(), 9u) << "the oldest goes once nine exist";
    EXPECT_FALSE(model->state().stampBatches.contains(lowest));

    model->mutableState().selectedAssets.clear();
    EXPECT_EQ(writes.selectedFilteredCount(), 0);
    model->mutableState().selectedAssets = {local, member};
    EXPECT_EQ(writes.selectedFilteredCount(), 1) << "the member clip is not in the filtered view";
}

TEST_F(LibraryViewModelFieldWritesTest, EverySetOfTheTagsRevisionRefreshesTheAnnotatedClipsAfterAQuietPeriod) {
    index::DatabaseNativeFields(*primary).setNotes(std::string("kick-off"), sidecar::LogSource::user, true, local);
    ASSERT_FALSE(model->state().userAnnotatedAssetIDs.contains(local));
    QSignalSpy spy(model.get(), &LibraryViewModel::changed);
    const auto revision = model->state().tagsRevision;
    model->annotations().setTagsRevision(revision); // the same value
    for (const auto& args : spy)
        EXPECT_NE(args.at(0).value<LibraryViewModel::Property>(), LibraryViewModel::Property::tagsRevision);
    EXPECT_FALSE(model->state().userAnnotatedAssetIDs.contains(local)) << "not before the quiet period";
    ASSERT_TRUE(pumpUntil([&] { return model->state().userAnnotatedAssetIDs.contains(local); }));

    model->mutableState().displayNameByAssetID = {{local, "Kick-off"}};
    model->annotations().setTagsRevision(revision + 1);
    EXPECT_TRUE(model->state().displayNameByAssetID.empty()) << "logged names are off: emptied at once";
}

} // namespace
} // namespace quillon::app
