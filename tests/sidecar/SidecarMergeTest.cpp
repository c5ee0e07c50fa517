#include "sidecar/merge/SidecarMerge.h"

#include "RandomDocument.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace quillon::sidecar {
namespace {

using core::unixTime;
using nlohmann::json;

QuillJSON doc(const std::string& filename) {
    QuillJSON d;
    d.media.filename = filename;
    d.media.type = "video";
    return d;
}

Marker marker(const std::string& id, std::int64_t t, double updated, bool deleted = false,
              LogSource source = LogSource::user, std::optional<std::string> name = {}) {
    return Marker(id, t, 0, "green", std::move(name), {}, {}, source, deleted, unixTime(0),
                  unixTime(updated));
}

TEST(SidecarMerge, EqualTimesMakeTheIndexNewer) {
    QuillJSON index = doc("index.mov"), disk = doc("disk.mov");
    index.quillVersion = 1;
    disk.quillVersion = 2;
    disk.schemaVersion = "9";
    disk.generator = "Other/1";
    disk.indexedAt = unixTime(999);
    const QuillJSON m = reconcileQuillJSON(index, 50, disk, 50);
    EXPECT_EQ(m.media.filename, "index.mov");
    EXPECT_EQ(m.quillVersion, 1);
    EXPECT_EQ(m.schemaVersion, "2.1");
    EXPECT_EQ(m.generator, "Other/1");
    EXPECT_EQ(m.indexedAt, unixTime(50)) << "the larger given time, not a document's own";
    EXPECT_EQ(reconcileQuillJSON(index, 50, disk, 51).media.filename, "disk.mov");
}

TEST(SidecarMerge, ScalarsFollowTheirClocks) {
    struct Side {
        std::optional<std::string> title;
        std::optional<double> clock;
    };
    struct Case {
        const char* what;
        Side index; // time 100 (older)
        Side disk;  // time 200 (newer)
        std::optional<std::string> title;
        std::optional<double> clock;
    };
    const Case cases[] = {
        {"a later clearing on disk wins", {"kept?", 150}, {std::nullopt, 160}, std::nullopt, 160},
        {"an earlier clearing loses", {"kept", 170}, {std::nullopt, 160}, "kept", 170},
        {"the older side's value when the newer says nothing",
         {"old", std::nullopt},
         {},
         "old",
         std::nullopt},
        {"no clocks: the newer side's value",
         {"old", std::nullopt},
         {"new", std::nullopt},
         "new",
         std::nullopt},
        {"a clockless newer value beats an older clock",
         {"old", 150},
         {"new", std::nullopt},
         "new",
         std::nullopt},
        {"equal clocks go to the newer side", {"old", 150}, {"new", 150}, "new", 150},
    };
    for (const auto& c : cases) {
        QuillJSON index = doc("a"), disk = doc("a");
        for (auto [side, source] : {std::pair{&index, &c.index}, std::pair{&disk, &c.disk}}) {
            side->user.emplace();
            side->user->title = source->title;
            if (source->clock)
                side->user->fieldClocks = std::map<std::string, double>{{"title", *source->clock}};
        }
        const QuillJSON m = reconcileQuillJSON(index, 100, disk, 200);
        ASSERT_TRUE(m.user) << c.what;
        EXPECT_EQ(m.user->title, c.title) << c.what;
        EXPECT_EQ(m.user->clock(UserBlock::ScalarField::title), c.clock) << c.what;
    }
}

TEST(SidecarMerge, OneSidedBlocksAreTakenUnchanged) {
    QuillJSON index = doc("a"), disk = doc("a");
    disk.user.emplace();
    disk.user->fieldClocks = std::map<std::string, double>{{"rating", 5}};
    disk.user->markers = std::vector<Marker>{marker("b", 9, 1, true), marker("a", 1, 1)};
    const QuillJSON m = reconcileQuillJSON(index, 100, disk, 50);
    EXPECT_EQ(m.user, disk.user) << "not even sorted";

    index.ai.emplace();
    disk.ai.emplace();
    disk.ai->faces = std::vector<FaceObservation>{{"c", 1, {0, 0, 1, 1}, 0.9}};
    EXPECT_EQ(reconcileQuillJSON(index, 100, disk, 50).ai->faces, disk.ai->faces);
    index.ai->faces = std::vector<FaceObservation>{};
    EXPECT_EQ(reconcileQuillJSON(index, 100, disk, 50).ai->faces, std::vector<FaceObservation>{});
}

TEST(SidecarMerge, MediaContentKeyTravelsWithItsFileState) {
    MediaBlock newer, older;
    newer.filename = "n";
    newer.type = "video";
    newer.contentKey = "ck:new";
    older.filename = "o";
    older.type = "audio";
    older.codec = "prores";
    older.sizeBytes = 10;
    older.modifiedAt = 5.5;
    MediaBlock m = SidecarMerge::mergeMedia(newer, older);
    EXPECT_EQ(m.contentKey, "ck:new");
    EXPECT_FALSE(m.sizeBytes);
    EXPECT_FALSE(m.modifiedAt);
    EXPECT_EQ(m.codec, "prores");
    EXPECT_EQ(m.type, "video");
    newer.contentKey.reset();
    older.contentKey = "ck:old";
    m = SidecarMerge::mergeMedia(newer, older);
    EXPECT_EQ(m.contentKey, "ck:old");
    EXPECT_EQ(m.sizeBytes, 10);
}

TEST(SidecarMerge, PairRules) {
    // Tombstone on equal times; user over AI; later time first of all.
    EXPECT_TRUE(SidecarMerge::mergeMarkerPair(marker("m", 1, 5), marker("m", 1, 5, true)).deleted);
    EXPECT_EQ(
        SidecarMerge::mergeMarkerPair(marker("m", 1, 5, false, LogSource::ai), marker("m", 1, 5)).source,
        LogSource::user);
    EXPECT_EQ(SidecarMerge::mergeMarkerPair(marker("m", 1, 4, true), marker("m", 2, 5)).tMs, 2);

    // Content tie-break: the smaller canonical text wins from either side.
    const Marker b = marker("m", 1, 5, false, LogSource::user, "b");
    const Marker a = marker("m", 1, 5, false, LogSource::user, "a");
    EXPECT_EQ(SidecarMerge::mergeMarkerPair(a, b), a);
    EXPECT_EQ(SidecarMerge::mergeMarkerPair(b, a), a);

    // A confirmed log field beats a newer unconfirmed one.
    LogField confirmed{LogValue::string("x"), LogSource::user, {}, true, false, unixTime(1), {}};
    LogField newerTombstone{LogValue::string(""), LogSource::user, {}, false, true, unixTime(9), {}};
    EXPECT_EQ(SidecarMerge::mergeLogField(newerTombstone, confirmed), confirmed);

    const ScreenTextObservation tier1("one", 1, {}, unixTime(5)), tier2("two", 2, {}, unixTime(5));
    EXPECT_EQ(SidecarMerge::mergeScreenText(tier1, tier2), tier2);
    EXPECT_EQ(SidecarMerge::mergeScreenText(tier2, tier1), tier2);

    const ReasoningEntry ok("p", {}, {}, unixTime(5), "ok", ClipReasoning{}, {});
    const ReasoningEntry failed("p", {}, {}, unixTime(5), "failed_permanent", {}, "boom");
    EXPECT_EQ(SidecarMerge::mergeReasoningPair(failed, ok), ok);
    EXPECT_EQ(SidecarMerge::mergeReasoningPair(ok, failed), ok);

    BinState binned{true, "binned", {}, {}, {}, unixTime(5)},
        restored{false, "binned", {}, {}, {}, unixTime(5)};
    EXPECT_EQ(SidecarMerge::mergeBinState(restored, binned), binned);
}

// The tie-break compares the document encoder's (pretty) texts. One list that is a prefix of the
// other orders differently there ("\n" before ",") than in compact text ("]" after ","), so two
// implementations that encode differently would keep different segments.
TEST(SidecarMerge, ContentTieBreakComparesTheDocumentEncodersText) {
    const auto segment = [](std::vector<std::string> values) {
        return Segment("s", 0, 1000, "green", {}, {}, {}, LogSource::user,
                       Segment::Fields{{"scene", std::move(values)}}, {}, {}, false, unixTime(1),
                       unixTime(5));
    };
    const Segment shorter = segment({"1"}), longer = segment({"1", "2"});
    ASSERT_LT(QuillJSON::encode(json(shorter)), QuillJSON::encode(json(longer)));
    EXPECT_EQ(SidecarMerge::mergeSegmentPair(shorter, longer), shorter);
    EXPECT_EQ(SidecarMerge::mergeSegmentPair(longer, shorter), shorter);
    EXPECT_EQ(SidecarMerge::mergeSegments(std::vector{longer}, std::vector{shorter}), std::vector{shorter});
}

TEST(SidecarMerge, ProjectReferenceMergesItsSubjectsAndFields) {
    const ClipProjectRef deleted(
        "p", "Old", true, unixTime(5), {ClipSubjectRef("s1", 1, 0, 0.5, unixTime(1))},
        {{"a", LogField{LogValue::string("x"), LogSource::user, {}, false, false, unixTime(1), {}}}});
    const ClipProjectRef live("p", "New", false, unixTime(9), {ClipSubjectRef("s2", -1, 0, 0.5, unixTime(1))},
                              {});
    for (const auto& [first, second] : {std::pair{deleted, live}, std::pair{live, deleted}}) {
        const ClipProjectRef m = SidecarMerge::mergeClipProjectRefPair(first, second);
        EXPECT_FALSE(m.deleted);
        EXPECT_EQ(m.projectName, "New");
        EXPECT_EQ(m.updatedAt, unixTime(9));
        ASSERT_EQ(m.subjects.size(), 2u);
        EXPECT_EQ(m.subjects[0].uid, "s1");
        EXPECT_EQ(m.subjects[1].uid, "s2");
        EXPECT_EQ(m.fields.size(), 1u);
    }
}

TEST(SidecarMerge, KeyedListsKeepEveryElementSortedOnce) {
    const std::vector<Marker> newer{marker("c", 5, 1), marker("a", 5, 1),
                                    marker("a", 5, 2, false, LogSource::ai)};
    const std::vector<Marker> older{marker("b", 0, 1), marker("c", 5, 3, true)};
    const auto m = SidecarMerge::mergeMarkers(newer, older);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->size(), 3u);
    EXPECT_EQ((*m)[0].id, "b");
    EXPECT_EQ((*m)[1].id, "a");
    EXPECT_EQ((*m)[1].source, LogSource::ai) << "the duplicate inside one list went through the pair rule";
    EXPECT_TRUE((*m)[2].deleted);
    EXPECT_FALSE(SidecarMerge::mergeMarkers(std::nullopt, std::nullopt));
    EXPECT_FALSE(SidecarMerge::mergeMarkers(std::vector<Marker>{}, std::vector<Marker>{}));
}

// ---- Properties -----------------------------------------------------------------------------------

constexpr std::uint32_t kSeeds = 300;

TEST(SidecarMergeProperty, WriteReadAndSelfMergeLeaveADocumentUnchanged) {
    test::TempDir dir;
    const auto path = dir / "clip.mov.quill.json";
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
        fixtures::RandomDocument random(seed);
        const QuillJSON d = random.document();
        std::filesystem::remove(path); // a file's assertions would be carried into the next document
        d.write(path);
        const QuillJSON back = QuillJSON::read(path);
        ASSERT_EQ(back.encoded(), d.encoded()) << "seed " << seed;
        ASSERT_EQ(back, d) << "seed " << seed;
        const double t = core::unixSeconds(d.indexedAt);
        ASSERT_EQ(reconcileQuillJSON(back, t, back, t), d) << "seed " << seed;
    }
}

TEST(SidecarMergeProperty, SameResultInEitherOrder) {
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
        fixtures::RandomDocument random(seed);
        const QuillJSON a = random.document();
        const QuillJSON b = random.document();
        const double ta = random.time(), tb = ta + 1 + random.upTo(5);
        const QuillJSON ab = reconcileQuillJSON(a, ta, b, tb);
        ASSERT_EQ(ab, reconcileQuillJSON(b, tb, a, ta)) << "seed " << seed;
        // The result is itself a normal document: merging it with itself changes nothing.
        ASSERT_EQ(reconcileQuillJSON(ab, tb, ab, tb), ab) << "seed " << seed;
    }
}

template <class T> std::vector<T> shuffled(std::vector<T> list, std::mt19937& rng) {
    std::shuffle(list.begin(), list.end(), rng);
    return list;
}

TEST(SidecarMergeProperty, ContentTieBrokenListsIgnoreSideAndOrder) {
    for (std::uint32_t seed = 0; seed < kSeeds; ++seed) {
        fixtures::RandomDocument random(seed);
        const auto many = [&](auto make) {
            using T = decltype(make(std::string()));
            std::vector<T> out;
            const int n = random.upTo(6);
            for (int i = 0; i < n; ++i)
                out.push_back(make(random.id(3)));
            return out;
        };
        auto& rng = random.rng();
        const auto xm = many([&](const std::string& id) { return random.marker(id); });
        const auto ym = many([&](const std::string& id) { return random.marker(id); });
        const auto merged = SidecarMerge::mergeMarkers(xm, ym);
        ASSERT_EQ(merged, SidecarMerge::mergeMarkers(shuffled(ym, rng), shuffled(xm, rng))) << seed;
        std::set<std::string> ids;
        for (const auto& m : xm)
            ids.insert(m.id);
        for (const auto& m : ym)
            ids.insert(m.id);
        ASSERT_EQ(merged ? merged->size() : 0u, ids.size()) << "an element was lost, seed " << seed;

        const auto xs = many([&](const std::string& id) { return random.segment(id); });
        const auto ys = many([&](const std::string& id) { return random.segment(id); });
        ASSERT_EQ(SidecarMerge::mergeSegments(xs, ys),
                  SidecarMerge::mergeSegments(shuffled(ys, rng), shuffled(xs, rng)));
        const auto xd = many([&](const std::string& id) { return random.derivation(id); });
        const auto yd = many([&](const std::string& id) { return random.derivation(id); });
        ASSERT_EQ(SidecarMerge::mergeDerivations(xd, yd),
                  SidecarMerge::mergeDerivations(shuffled(yd, rng), shuffled(xd, rng)));
        const auto xj = many([&](const std::string& id) { return random.subject(id); });
        const auto yj = many([&](const std::string& id) { return random.subject(id); });
        ASSERT_EQ(SidecarMerge::mergeClipSubjectRefs(xj, yj),
                  SidecarMerge::mergeClipSubjectRefs(shuffled(yj, rng), shuffled(xj, rng)));
        const BinState b1 = random.bin(), b2 = random.bin();
        ASSERT_EQ(SidecarMerge::mergeBinState(b1, b2), SidecarMerge::mergeBinState(b2, b1));
        const FieldProvenance p1 = random.provenance(), p2 = random.provenance();
        ASSERT_EQ(SidecarMerge::mergeProvenancePair(p1, p2), SidecarMerge::mergeProvenancePair(p2, p1));
    }
}

} // namespace
} // namespace quillon::sidecar
