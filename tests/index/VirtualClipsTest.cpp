#include "index/db/Database.h"

#include "core/common/Log.h"
#include "core/common/Text.h"
#include "index/db/IndexReadHealth.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "index/tables/timeline/DatabaseVirtualClips.h"
#include "sidecar/format/VirtualClipPromotion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace quillon::index {
namespace {

using sidecar::Segment;
using sidecar::VirtualClipPromotion;
using testing::TempDir;

const std::string kSegA = "0A1B2C3D-1111-2222-3333-444455556666";
const std::string kSegB = "99887766-aaaa-bbbb-cccc-ddddeeeeffff";

VirtualClipRow row(const std::string& id, const std::string& parent, std::int64_t in, std::int64_t out,
                   std::optional<std::string> parentKey = std::nullopt,
                   std::optional<std::string> authoredKey = std::nullopt) {
    VirtualClipRow r;
    r.id = core::AssetID(id);
    r.parentID = core::AssetID(parent);
    r.segmentID = "seg-" + id;
    r.tInMs = in;
    r.tOutMs = out;
    r.parentContentKey = std::move(parentKey);
    r.authoredParentContentKey = std::move(authoredKey);
    r.createdAt = core::unixTime(10.0);
    r.updatedAt = core::unixTime(20.0);
    return r;
}

std::vector<std::string> idsOf(const std::vector<VirtualClipRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.id.rawValue());
    return out;
}

// Collects the lines of the system log that start with `prefix`.
class LogCapture {
public:
    explicit LogCapture(std::string prefix) : prefix_(std::move(prefix)) {
        previous_ = core::log::setObserver([this](core::log::Level, std::string_view line) {
            if (line.substr(0, prefix_.size()) != prefix_) return;
            std::lock_guard guard(lock_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { core::log::setObserver(previous_); }
    std::vector<std::string> lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }

private:
    std::string prefix_;
    core::log::Observer previous_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class IndexFixture : public ::testing::Test {
protected:
    void SetUp() override { freshIndex(); }
    void freshIndex() {
        db = Database::inMemory();
        db->runMigrations();
    }
    void addClip(const std::string& id, const std::string& url) {
        auto c = testing::clip(url);
        DatabaseAssets(*db).upsert(
            core::MediaAsset(core::AssetID(id), url, c.kind(), c.size(), c.createdAt(), c.modifiedAt()),
            std::chrono::system_clock::now());
    }
    void writeSegment(const std::string& clip, const Segment& s) {
        Database::Access access(*db);
        DatabaseSegments::writeSegment(access, core::AssetID(clip), s);
    }
    // Every row of the tables a re-key or rebuild touches, as text.
    std::string snapshot() {
        std::string out;
        for (const char* q :
             {"SELECT id, parent_id, segment_id, t_in_ms, t_out_ms, parent_content_key, "
              "authored_parent_content_key, name, created_at, updated_at FROM virtual_clips ORDER BY id",
              "SELECT id, url, size FROM assets ORDER BY id",
              "SELECT asset_id, id FROM markers ORDER BY 1, 2",
              "SELECT asset_id, id, deleted FROM segments ORDER BY 1, 2",
              "SELECT asset_id, key FROM log_fields ORDER BY 1, 2",
              "SELECT asset_id, framing FROM frame_analysis ORDER BY 1"}) {
            testing::withConnection(*db, [&](sqlite3* c) {
                sqlite3_stmt* s = nullptr;
                EXPECT_EQ(sqlite3_prepare_v2(c, q, -1, &s, nullptr), SQLITE_OK) << q;
                while (sqlite3_step(s) == SQLITE_ROW) {
                    for (int i = 0; i < sqlite3_column_count(s); ++i) {
                        const auto* t = sqlite3_column_text(s, i);
                        out += t ? reinterpret_cast<const char*>(t) : "NULL";
                        out += "|";
                    }
                    out += "\n";
                }
                sqlite3_finalize(s);
            });
            out += "--\n";
        }
        return out;
    }
    std::optional<std::string> text(const std::string& q) {
        return testing::withConnection(*db, [&](sqlite3* c) -> std::optional<std::string> {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(c, q.c_str(), -1, &s, nullptr);
            std::optional<std::string> out;
            if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
                out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
            return out;
        });
    }

    DatabaseVirtualClips clips() { return DatabaseVirtualClips(*db); }
    std::shared_ptr<Database> db;
};

// --- the row and its reads ------------------------------------------------------------------------

TEST(VirtualClipRowValues, DurationReferenceAndVerification) {
    struct Case {
        std::string name;
        VirtualClipRow r;
        std::int64_t duration;
        std::optional<std::string> ref;
        bool unverified;
    };
    const std::vector<Case> cases{
        {"plain", row("v", "/p", 1500, 4200, "ck", "ck"), 2700, "ck@1500-4200", false},
        {"inverted span", row("v", "/p", 5000, 4000, "ck"), 0, std::nullopt, false},
        {"empty span", row("v", "/p", 4000, 4000, "ck"), 0, std::nullopt, false},
        {"negative in point", row("v", "/p", -1, 4000, "ck"), 4001, std::nullopt, false},
        {"no current key", row("v", "/p", 0, 10, std::nullopt, "old"), 10, std::nullopt, false},
        {"empty current key", row("v", "/p", 0, 10, "", "old"), 10, std::nullopt, true},
        {"re-encoded parent", row("v", "/p", 0, 10, "new", "old"), 10, "new@0-10", true},
        {"never authored", row("v", "/p", 0, 10, "new"), 10, "new@0-10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.r.durationMs(), c.duration);
        const auto ref = c.r.portableRef();
        EXPECT_EQ(ref ? std::optional<std::string>(ref->rawValue()) : std::nullopt, c.ref);
        EXPECT_EQ(c.r.rangesAreUnverified(), c.unverified);
    }
}

TEST_F(IndexFixture, UpsertKeepsTheAuthoredKeyAndCreationOnceWritten) {
    auto first = row("/V/a.mov#v=aaaa", "/V/a.mov", 0, 10, "k1");
    clips().upsertVirtualClip(first);
    auto filled = first;
    filled.authoredParentContentKey = "authored";
    filled.createdAt = core::unixTime(99.0);
    clips().upsertVirtualClip(filled);
    auto changed = first;
    changed.authoredParentContentKey = "other";
    changed.parentContentKey = "k2";
    changed.name = "renamed";
    changed.tOutMs = 20;
    changed.updatedAt = core::unixTime(30.0);
    clips().upsertVirtualClip(changed);

    auto expected = changed;
    expected.authoredParentContentKey = "authored";
    expected.createdAt = first.createdAt;
    EXPECT_EQ(clips().virtualClip(first.id), expected);
}

TEST_F(IndexFixture, RekeyCarriesEverySegmentPartAsItWasStored) {
    // Ids as any writer may have stored them: the whole text after the first marker is the segment part.
    const std::vector<std::string> segments{"0a1b2c3d", "ABCDEF12", "0a1b2c3d4e5f6789", "\u00E91", "x#v=y"};
    std::vector<DatabaseVirtualClips::RekeyedVirtualClip> expected;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto in = static_cast<std::int64_t>(i) * 10;
        clips().upsertVirtualClip(row("/V/a.mov#v=" + segments[i], "/V/a.mov", in, in + 5));
        expected.push_back(
            {core::AssetID("/V/a.mov#v=" + segments[i]), core::AssetID("/V/b.mov#v=" + segments[i])});
    }
    auto pairs = clips().rekeyVirtualClips(core::AssetID("/V/a.mov"), core::AssetID("/V/b.mov"));
    const auto byOld = [](const auto& a, const auto& b) { return a.oldID.rawValue() < b.oldID.rawValue(); };
    std::sort(pairs.begin(), pairs.end(), byOld);
    std::sort(expected.begin(), expected.end(), byOld);
    EXPECT_EQ(pairs, expected);
    EXPECT_TRUE(clips().virtualClips(core::AssetID("/V/a.mov")).empty()) << "no row left behind";
    EXPECT_EQ(clips().virtualClips(core::AssetID("/V/b.mov")).size(), segments.size());
}

TEST_F(IndexFixture, ReadsByParentIdReferenceAndFolder) {
    const std::vector<VirtualClipRow> rows{
        row("/Volumes/A/x.mov#v=2", "/Volumes/A/x.mov", 500, 900, "ckx"),
        row("/Volumes/A/x.mov#v=1", "/Volumes/A/x.mov", 100, 900, "ckx"),
        row("/Volumes/A/sub/y.mov#v=1", "/Volumes/A/sub/y.mov", 0, 5),
        row("/Volumes/AB/x.mov#v=1", "/Volumes/AB/x.mov", 0, 5),
        row("rel/z.mov#v=1", "rel/z.mov", 0, 5),
    };
    for (const auto& r : rows)
        clips().upsertVirtualClip(r);

    EXPECT_EQ(idsOf(clips().virtualClips(core::AssetID("/Volumes/A/x.mov"))),
              (std::vector<std::string>{"/Volumes/A/x.mov#v=1", "/Volumes/A/x.mov#v=2"}));
    EXPECT_EQ(clips().virtualClip(core::AssetID("/Volumes/AB/x.mov#v=1")), rows[3]);
    EXPECT_FALSE(clips().virtualClip(core::AssetID("/Volumes/AB/x.mov")));
    EXPECT_EQ(clips().virtualClip(*identity::ClipRef::range("ckx", 500, 900)), rows[0]);
    EXPECT_FALSE(clips().virtualClip(*identity::ClipRef::range("ckx", 500, 901)));
    EXPECT_FALSE(clips().virtualClip(identity::ClipRef::wholeClip("ckx")));
    EXPECT_EQ(idsOf(clips().allVirtualClips()),
              (std::vector<std::string>{"/Volumes/A/sub/y.mov#v=1", "/Volumes/A/x.mov#v=1",
                                        "/Volumes/A/x.mov#v=2", "/Volumes/AB/x.mov#v=1", "rel/z.mov#v=1"}));

    struct Case {
        std::vector<std::string> folders;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {{"/Volumes/A"}, {"/Volumes/A/sub/y.mov#v=1", "/Volumes/A/x.mov#v=1", "/Volumes/A/x.mov#v=2"}},
        {{"/Volumes/A/sub", "/Volumes/A", "/Volumes/A/sub"},
         {"/Volumes/A/sub/y.mov#v=1", "/Volumes/A/x.mov#v=1", "/Volumes/A/x.mov#v=2"}},
        {{"/Volumes/AB", "/Volumes/A/sub"}, {"/Volumes/AB/x.mov#v=1", "/Volumes/A/sub/y.mov#v=1"}},
        {{"/"},
         {"/Volumes/A/sub/y.mov#v=1", "/Volumes/A/x.mov#v=1", "/Volumes/A/x.mov#v=2",
          "/Volumes/AB/x.mov#v=1"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folders));
        EXPECT_EQ(idsOf(clips().virtualClips(c.folders)), c.ids);
    }
}

// --- rebuild from the parent's segments ----------------------------------------------------------

class RebuildFixture : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        addClip(kParent, kParent);
        promoted = seg(kSegA, 2000, 9000, VirtualClipPromotion::promoting(std::nullopt, "ck-authored"));
        promoted.name = "goal";
        writeSegment(kParent, promoted);
        auto tomb = seg("11111111-0000", 0, 100, VirtualClipPromotion::promoting(std::nullopt, std::nullopt));
        tomb.deleted = true;
        writeSegment(kParent, tomb);
        writeSegment(kParent,
                     seg("22222222-0000", 5000, 5000, VirtualClipPromotion::promoting(std::nullopt, {})));
        writeSegment(kParent, seg("33333333-0000", 0, 500, std::nullopt));
    }
    static Segment seg(const std::string& id, std::int64_t in, std::int64_t out,
                       std::optional<Segment::Fields> f) {
        Segment s;
        s.id = core::text::lowercased(id);
        s.tInMs = in;
        s.tOutMs = out;
        s.fields = std::move(f);
        s.createdAt = core::unixTime(50.0);
        s.updatedAt = core::unixTime(100.0);
        return s;
    }
    std::vector<VirtualClipRow> rebuild(std::optional<std::string> key) {
        return clips().rebuildVirtualClips(core::AssetID(kParent), key);
    }

    const std::string kParent = "/V/a.mov";
    const std::string kVirtual = "/V/a.mov#v=0a1b2c3d";
    Segment promoted;
};

TEST_F(RebuildFixture, WritesOneRowPerLivePromotedSegment) {
    const auto written = rebuild("ck-now");
    VirtualClipRow expected;
    expected.id = core::AssetID(kVirtual);
    expected.parentID = core::AssetID(kParent);
    expected.segmentID = core::text::lowercased(kSegA);
    expected.tInMs = 2000;
    expected.tOutMs = 9000;
    expected.parentContentKey = "ck-now";
    expected.authoredParentContentKey = "ck-authored";
    expected.name = "goal";
    expected.createdAt = core::unixTime(50.0);
    expected.updatedAt = core::unixTime(100.0);
    EXPECT_EQ(written, std::vector<VirtualClipRow>{expected});
    EXPECT_EQ(clips().allVirtualClips(), std::vector<VirtualClipRow>{expected});
    const auto asset = DatabaseAssets(*db).fetchAsset(core::AssetID(kVirtual));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->url(), std::filesystem::path(kParent));
    EXPECT_EQ(asset->size(), DatabaseAssets(*db).fetchAsset(core::AssetID(kParent))->size());

    // Again, with a new parent key and an edited segment without its authored key.
    auto edited = promoted;
    edited.fields = VirtualClipPromotion::promoting(std::nullopt, std::nullopt);
    edited.createdAt = core::unixTime(70.0);
    edited.updatedAt = core::unixTime(200.0);
    edited.tOutMs = 8000;
    writeSegment(kParent, edited);
    const auto again = rebuild("ck-new");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].createdAt, core::unixTime(50.0)) << "creation kept from the prior row";
    EXPECT_EQ(again[0].updatedAt, core::unixTime(200.0));
    EXPECT_EQ(again[0].tOutMs, 8000);
    EXPECT_EQ(again[0].parentContentKey, "ck-new");
    EXPECT_EQ(again[0].authoredParentContentKey, "ck-authored");
    EXPECT_TRUE(clips().virtualClip(core::AssetID(kVirtual))->rangesAreUnverified());
}

TEST_F(RebuildFixture, DemotionDeletesTheRowButKeepsItsAssetRow) {
    ASSERT_EQ(rebuild(std::nullopt).size(), 1u);
    auto demoted = promoted;
    demoted.fields = VirtualClipPromotion::demoting(promoted.fields);
    writeSegment(kParent, demoted);
    EXPECT_TRUE(rebuild(std::nullopt).empty());
    EXPECT_TRUE(clips().allVirtualClips().empty());
    EXPECT_TRUE(DatabaseAssets(*db).fetchAsset(core::AssetID(kVirtual)).has_value());
}

TEST_F(RebuildFixture, AVirtualParentChangesNothing) {
    const auto before = snapshot();
    EXPECT_TRUE(clips().rebuildVirtualClips(core::AssetID(kVirtual), "k").empty());
    EXPECT_EQ(snapshot(), before);
}

// The rebuild deletes every row it does not keep, so a failed read must stop it before it writes.
TEST_F(RebuildFixture, EveryFailedReadStopsTheRebuildBeforeItWrites) {
    rebuild("ck");
    clips().upsertVirtualClip(row("/V/a.mov#v=deadbeef", kParent, 0, 1)); // stale: no segment backs it
    // Steps of the reads: four segment rows and done, the parent row, two existing rows and done.
    const int readSteps = 5 + 1 + 3;
    const auto before = snapshot();
    for (int k = 0; k < readSteps; ++k) {
        SCOPED_TRACE(k);
        std::vector<std::int32_t> codes(static_cast<std::size_t>(k), 0);
        codes.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(codes);
        EXPECT_THROW(rebuild("ck-other"), DatabaseError);
        db->setDebugForcedStepErrorsForTesting({});
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(idsOf(rebuild("ck")), std::vector<std::string>{kVirtual}) << "the reads counted above are all";
    EXPECT_EQ(idsOf(clips().allVirtualClips()), std::vector<std::string>{kVirtual});
}

// --- following a parent move ----------------------------------------------------------------------

class FollowFixture : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        dir = std::make_unique<TempDir>();
        setUpParent();
    }
    void setUpParent() {
        from = dir->path() / "a.mov";
        to = dir->path() / "b.mov";
        oldA = from.native() + "#v=0a1b2c3d";
        oldB = from.native() + "#v=99887766";
        newA = to.native() + "#v=0a1b2c3d";
        newB = to.native() + "#v=99887766";
        addClip(to.native(), to.native()); // the parent, already re-keyed by the caller
        for (const auto& [id, segment, in] : {std::tuple{oldA, kSegA, 100}, std::tuple{oldB, kSegB, 200}}) {
            addClip(id, from.native());
            auto r = row(id, from.native(), in, in + 50, "ck", "ck");
            r.segmentID = core::text::lowercased(segment);
            clips().upsertVirtualClip(r);
        }
        db->exec("INSERT INTO markers (id, asset_id, t_ms, created_at, updated_at) VALUES ('m1', '" + oldA +
                 "', 5, 1, 1)");
        Segment s;
        s.id = "s1";
        s.tOutMs = 10;
        writeSegment(oldA, s);
        db->exec("INSERT INTO log_fields (asset_id, key, value, updated_at) VALUES ('" + oldB +
                 "', 'scene', '12', 1)");
        db->exec("INSERT INTO frame_analysis (asset_id, framing, detected_at) VALUES ('" + oldA +
                 "', 'wide', 1)");
        testing::writeBytes(sidecarA(from), "A");
        testing::writeBytes(sidecarB(from), "B");
    }
    std::filesystem::path sidecarA(const std::filesystem::path& media) const {
        return media.parent_path() / (media.filename().native() + ".v-0a1b2c3d.quill.json");
    }
    std::filesystem::path sidecarB(const std::filesystem::path& media) const {
        return media.parent_path() / (media.filename().native() + ".v-99887766.quill.json");
    }
    std::vector<DatabaseVirtualClips::RekeyedVirtualClip> follow() {
        return clips().followVirtualClipsAfterParentMove(core::AssetID(to.native()), from, to);
    }
    std::vector<DatabaseVirtualClips::RekeyedVirtualClip> moved() const {
        return {{core::AssetID(oldA), core::AssetID(newA)}, {core::AssetID(oldB), core::AssetID(newB)}};
    }

    std::unique_ptr<TempDir> dir;
    std::filesystem::path from, to;
    std::string oldA, oldB, newA, newB;
};

TEST_F(FollowFixture, RekeysRowsCarriesEveryClipRowAndMovesSidecars) {
    const auto created = clips().virtualClip(core::AssetID(oldA))->createdAt;
    EXPECT_EQ(follow(), moved());

    EXPECT_EQ(idsOf(clips().allVirtualClips()), (std::vector<std::string>{newA, newB}));
    const auto a = clips().virtualClip(core::AssetID(newA));
    EXPECT_EQ(a->parentID, core::AssetID(to.native()));
    EXPECT_EQ(a->segmentID, core::text::lowercased(kSegA));
    EXPECT_EQ(a->tInMs, 100);
    EXPECT_EQ(a->createdAt, created);
    EXPECT_EQ(a->authoredParentContentKey, "ck");

    EXPECT_FALSE(DatabaseAssets(*db).fetchAsset(core::AssetID(oldA)));
    EXPECT_FALSE(DatabaseAssets(*db).fetchAsset(core::AssetID(oldB)));
    EXPECT_EQ(DatabaseAssets(*db).fetchAsset(core::AssetID(newA))->url(), to);
    EXPECT_EQ(text("SELECT asset_id FROM markers WHERE id = 'm1'"), newA);
    EXPECT_EQ(text("SELECT asset_id FROM segments WHERE id = 's1'"), newA);
    EXPECT_EQ(text("SELECT asset_id FROM log_fields WHERE key = 'scene'"), newB);
    EXPECT_EQ(text("SELECT asset_id FROM frame_analysis"), newA);

    EXPECT_FALSE(std::filesystem::exists(sidecarA(from)));
    EXPECT_EQ(testing::readBytes(sidecarA(to)), "A");
    EXPECT_EQ(testing::readBytes(sidecarB(to)), "B");
}

TEST_F(FollowFixture, RefusedCallsTouchNothing) {
    struct Case {
        std::string name;
        core::AssetID parent;
        std::filesystem::path from, to;
    };
    const std::vector<Case> cases{
        {"equal paths", core::AssetID(to.native()), from, from},
        {"virtual parent", core::AssetID(newA), from, to},
        {"parent without virtual clips", core::AssetID("/V/none.mov"), dir->path() / "none.mov",
         dir->path() / "other.mov"},
    };
    const auto before = snapshot();
    const auto failures = IndexReadHealth::shared().totalCount();
    db->exec("BEGIN"); // a BEGIN of the call would fail and be recorded
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(clips().followVirtualClipsAfterParentMove(c.parent, c.from, c.to).empty());
    }
    db->exec("ROLLBACK");
    EXPECT_EQ(IndexReadHealth::shared().totalCount(), failures) << "no transaction was attempted";
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(std::filesystem::exists(sidecarA(from)));
}

TEST_F(FollowFixture, AnOccupiedSidecarNameIsLeftAloneAndTheRowsStillMove) {
    testing::writeBytes(sidecarA(to), "someone else's");
    LogCapture log("Quillon rename:");
    EXPECT_EQ(follow(), moved());
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Quillon rename: destination sub-clip sidecar already exists, "
                                       "leaving it untouched — b.mov.v-0a1b2c3d.quill.json"});
    EXPECT_EQ(testing::readBytes(sidecarA(from)), "A");
    EXPECT_EQ(testing::readBytes(sidecarA(to)), "someone else's");
    EXPECT_EQ(testing::readBytes(sidecarB(to)), "B");
}

TEST_F(FollowFixture, AFailedSidecarMoveIsIgnored) {
    const auto result = clips().followVirtualClipsAfterParentMove(
        core::AssetID(to.native()), from, to, [](const std::filesystem::path&, const std::filesystem::path&) {
            throw std::runtime_error("denied");
        });
    EXPECT_EQ(result, moved());
    EXPECT_TRUE(std::filesystem::exists(sidecarA(from)));
    EXPECT_FALSE(std::filesystem::exists(sidecarA(to)));
}

TEST_F(FollowFixture, AFailedBeginIsRecordedAndNothingIsRekeyed) {
    const auto before = snapshot();
    IndexReadHealth::shared().resetForTesting();
    db->exec("BEGIN");
    EXPECT_TRUE(follow().empty());
    db->exec("ROLLBACK");
    const auto failures = IndexReadHealth::shared().recentFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].site, "virtualClips.rekeyBegin");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(testing::readBytes(sidecarA(to)), "A") << "sidecar moves are not undone";
}

// Any step that fails, read or write, leaves the index exactly as it was: the table and column lists
// decide what moves before the old rows cascade away, so none of them may end early as if complete.
TEST_F(FollowFixture, AFailureAtAnyStepRollsEverythingBack) {
    db->setDebugForcedStepErrorsForTesting(std::vector<std::int32_t>(100000, 0));
    ASSERT_EQ(follow(), moved());
    const int steps = 100000 - static_cast<int>(db->debugForcedStepErrorsForTesting().size());
    ASSERT_GT(steps, 20);

    freshIndex();
    dir = std::make_unique<TempDir>();
    setUpParent();
    const auto before = snapshot();
    // Every seventh step (most are rows of the column lists) and the last one.
    std::vector<int> positions;
    for (int k = 0; k < steps; k += 7)
        positions.push_back(k);
    positions.push_back(steps - 1);
    for (int k : positions) {
        SCOPED_TRACE(::testing::Message() << "failing step " << k << " of " << steps);
        // The index is checked unchanged below, so only the sidecars need putting back.
        std::filesystem::remove(sidecarA(to));
        std::filesystem::remove(sidecarB(to));
        testing::writeBytes(sidecarA(from), "A");
        testing::writeBytes(sidecarB(from), "B");
        std::vector<std::int32_t> codes(static_cast<std::size_t>(k), 0);
        codes.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(codes);
        LogCapture log("Quillon rename: sub-clip re-key failed, sub-clips left on the old id — ");
        EXPECT_TRUE(follow().empty());
        db->setDebugForcedStepErrorsForTesting({});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_NO_THROW(db->exec("BEGIN; ROLLBACK")) << "no transaction left open";
    }
}

TEST_F(FollowFixture, ARowThatCannotMoveGoesWithTheOldClip) {
    addClip(newA, "/elsewhere.mov");
    db->exec("INSERT INTO frame_analysis (asset_id, framing, detected_at) VALUES ('" + newA +
             "', 'close', 2)");
    EXPECT_EQ(follow(), moved());
    EXPECT_EQ(text("SELECT group_concat(asset_id || '=' || framing) FROM frame_analysis"), newA + "=close");
    EXPECT_EQ(DatabaseAssets(*db).fetchAsset(core::AssetID(newA))->url(),
              std::filesystem::path("/elsewhere.mov"))
        << "an existing row under the new id is kept";
    EXPECT_EQ(text("SELECT asset_id FROM markers WHERE id = 'm1'"), newA);
}

TEST_F(FollowFixture, RekeyOntoAVirtualParentChangesNothing) {
    const auto before = snapshot();
    EXPECT_TRUE(clips().rekeyVirtualClips(core::AssetID(from.native()), core::AssetID(newA)).empty());
    EXPECT_EQ(snapshot(), before);
    const auto pairs = clips().rekeyVirtualClips(core::AssetID(from.native()), core::AssetID(to.native()));
    EXPECT_EQ(pairs, moved());
    EXPECT_EQ(idsOf(clips().virtualClips(core::AssetID(to.native()))),
              (std::vector<std::string>{newA, newB}));
    EXPECT_TRUE(clips().virtualClips(core::AssetID(from.native())).empty());
}

} // namespace
} // namespace quillon::index
