#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "index/SidecarTestSupport.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarFileGate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

namespace quillon::index {
namespace {

using sidecar::QuillJSON;

constexpr double kNow = 1'800'000'000;

class SidecarIngestTest : public testing::MediaClipFixture {
protected:
    void SetUp() override {
        openWithClip("a.mov", testing::fixedClock(kNow));
        sql("UPDATE assets SET rating = 3, rating_clock = 1000, title = 'T', title_clock = 1000, "
            "metadata_updated_at = 1000 WHERE id = '" +
            id.rawValue() + "'");
    }

    // Everything an apply can change for this clip.
    std::string dump() {
        std::string out;
        for (const char* q :
             {"SELECT * FROM assets", "SELECT asset_id, tag, source FROM tags ORDER BY 1, 2, 3",
              "SELECT * FROM markers ORDER BY 1, 2", "SELECT * FROM log_fields ORDER BY 1, 2",
              "SELECT * FROM native_provenance ORDER BY 1, 2"})
            out += rows(q);
        return out;
    }

    // The index's own document, stamped `indexedAt`.
    QuillJSON ownDocument(double indexedAt) {
        QuillJSON doc = quill().buildQuillJSON(id);
        doc.indexedAt = core::unixTime(indexedAt);
        return doc;
    }

    std::filesystem::path sidecarPath() const { return folder / "a.mov.quill.json"; }
};

TEST_F(SidecarIngestTest, FilesThatGiveNoDocumentAreNotTaken) {
    QuillJSON newer = ownDocument(2000);
    newer.user->rating = 5;
    const std::string valid = newer.encoded();
    const auto without = [&](const char* key) {
        auto json = QuillJSON::parse(valid).value();
        json.erase(key);
        return json.dump();
    };
    const std::string before = dump();

    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"no sidecar", [] {}},
        {"not JSON", [&] { testing::writeBytes(sidecarPath(), "{not json"); }},
        {"no indexed_at", [&] { testing::writeBytes(sidecarPath(), without("indexed_at")); }},
        {"no media", [&] { testing::writeBytes(sidecarPath(), without("media")); }},
        {"a link to a valid sidecar",
         [&] {
             testing::writeBytes(folder / "elsewhere.json", valid);
             std::filesystem::create_symlink(folder / "elsewhere.json", sidecarPath());
         }},
        {"a folder", [&] { std::filesystem::create_directory(sidecarPath()); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(sidecarPath());
        c.make();
        EXPECT_FALSE(SidecarBridge(*db).ingestSidecarIfNewer(id, media)) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
}

TEST_F(SidecarIngestTest, TakesASidecarWhenItIsNewerOrTheMergeChangesSomething) {
    struct Case {
        const char* what;
        double indexedAt;
        bool addMarker; // a marker only the sidecar holds
        bool taken;
    };
    const Case cases[] = {
        {"same stamp, same content", 1000, false, false},
        {"older, same content", 900, false, false},
        {"one second newer, same content", 1001, false, true},
        {"same stamp, a marker the index lacks", 1000, true, true},
        {"older, a marker the index lacks", 900, true, true},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM markers");
        sql("UPDATE assets SET metadata_updated_at = 1000");
        QuillJSON disk = ownDocument(c.indexedAt);
        if (c.addMarker) {
            sidecar::Marker marker;
            marker.id = "6f1c2d3e-0000-4000-8000-000000000001";
            marker.tMs = 1500;
            marker.createdAt = core::unixTime(950.0);
            marker.updatedAt = core::unixTime(950.0);
            disk.user->markers = std::vector{marker};
        }
        disk.write(sidecarPath());
        const std::string before = dump();

        EXPECT_EQ(SidecarBridge(*db).ingestSidecarIfNewer(id, media), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(dump(), before) << c.what;
            continue;
        }
        EXPECT_EQ(rows("SELECT count(*) FROM markers WHERE deleted = 0"), c.addMarker ? "1\n" : "0\n")
            << c.what;
        // The stamp after an apply is the later side's time.
        EXPECT_EQ(DatabaseUserScalars(*db).metadataUpdatedAt(id), std::max(1000.0, c.indexedAt)) << c.what;
    }
}

TEST_F(SidecarIngestTest, NewerSidecarScalarsWinTheirFields) {
    QuillJSON disk = ownDocument(2000);
    disk.user->rating = 5;
    disk.user->title = "From disk";
    disk.user->fieldClocks = std::map<std::string, double>{{"rating", 1500}, {"title", 500}};
    disk.write(sidecarPath());
    EXPECT_TRUE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
    // The rating's clock is newer on disk, the title's older.
    EXPECT_EQ(rows("SELECT rating, rating_clock, title FROM assets"), "5|1500.0|T\n");
}

TEST_F(SidecarIngestTest, ATakenSidecarIsOneCommitAndIsAnnounced) {
    QuillJSON disk = ownDocument(2000);
    disk.user->rating = 5;
    disk.write(sidecarPath());

    int commits = 0;
    testing::withConnection(*db, [&](sqlite3* c) {
        sqlite3_commit_hook(
            c,
            [](void* count) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &commits);
    });
    std::vector<DatabaseChange> changes;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { changes.push_back(change); });

    EXPECT_TRUE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
    // Build, apply and the clip's stamp land together.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(DatabaseUserScalars(*db).metadataUpdatedAt(id), 2000);
    ASSERT_FALSE(changes.empty());
    for (const auto& change : changes) EXPECT_EQ(change.assetIDs, std::vector<core::AssetID>{id});
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                            [](const DatabaseChange& c) { return c.group == TableGroup::clips; }));

    // Taking the same file again changes nothing: no commit, no announcement.
    changes.clear();
    commits = 0;
    EXPECT_FALSE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(changes.empty());
    testing::withConnection(*db, [](sqlite3* c) { sqlite3_commit_hook(c, nullptr, nullptr); });
}

TEST_F(SidecarIngestTest, AFutureStampCountsAsNow) {
    // A sidecar from a machine whose clock runs a year ahead, its rating without a field clock.
    QuillJSON disk = ownDocument(kNow + 365 * 86400.0);
    disk.user->rating = 5;
    disk.user->fieldClocks.reset();
    disk.write(sidecarPath());

    EXPECT_TRUE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
    EXPECT_EQ(rows("SELECT rating FROM assets"), "5\n");
    // Neither the clip nor the field carries the future time, so a later local edit still wins.
    EXPECT_EQ(DatabaseUserScalars(*db).metadataUpdatedAt(id), kNow);
    EXPECT_LE(std::stod(rows("SELECT rating_clock FROM assets")), kNow);
}

TEST_F(SidecarIngestTest, AFailedApplyStillAnswersTrueAndWritesNothing) {
    QuillJSON disk = ownDocument(2000);
    disk.user->rating = 5;
    sidecar::Marker marker;
    marker.id = "6f1c2d3e-0000-4000-8000-000000000002";
    marker.createdAt = core::unixTime(1500.0);
    marker.updatedAt = core::unixTime(1500.0);
    disk.user->markers = std::vector{marker};
    disk.write(sidecarPath());
    sql("CREATE TRIGGER refuse_markers BEFORE INSERT ON markers BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = dump();

    EXPECT_TRUE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
    EXPECT_EQ(dump(), before) << "the apply is all or none";
}

TEST_F(SidecarIngestTest, AnUnknownClipOrAClosedIndexTakesNothing) {
    QuillJSON disk = ownDocument(2000);
    disk.user->rating = 5;
    disk.write(sidecarPath());
    EXPECT_FALSE(SidecarBridge(*db).ingestSidecarIfNewer(core::AssetID((folder / "unknown.mov").string()), media));
    db->close();
    EXPECT_FALSE(SidecarBridge(*db).ingestSidecarIfNewer(id, media));
}

TEST_F(SidecarIngestTest, ReadsTheSidecarOfTheFileGiven) {
    // The clip's file was renamed: its id keeps the old path, the file and its sidecar have the new name.
    const std::filesystem::path renamed = folder / "b.mov";
    testing::writeBytes(renamed, "media");
    QuillJSON current = ownDocument(2000);
    current.user->rating = 5;
    current.user->fieldClocks = std::map<std::string, double>{{"rating", 1500}};
    current.write(folder / "b.mov.quill.json");
    QuillJSON stale = ownDocument(3000);
    stale.user->rating = 1;
    stale.user->fieldClocks = std::map<std::string, double>{{"rating", 2500}};
    stale.write(sidecarPath());

    EXPECT_TRUE(SidecarBridge(*db).ingestSidecarIfNewer(id, renamed));
    EXPECT_EQ(rows("SELECT rating FROM assets"), "5\n");
    EXPECT_FALSE(sidecar::SidecarFileGate::shared().isHeld((folder / "b.mov.quill.json").string()));
}

TEST_F(SidecarIngestTest, WaitsForTheSidecarGate) {
    QuillJSON disk = ownDocument(2000);
    disk.user->rating = 5;
    disk.write(sidecarPath());
    auto& gate = sidecar::SidecarFileGate::shared();
    gate.acquire(sidecarPath().string());
    auto ingest = std::async(std::launch::async, [&] { return SidecarBridge(*db).ingestSidecarIfNewer(id, media); });
    EXPECT_EQ(ingest.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(rows("SELECT rating FROM assets"), "3\n");
    gate.release(sidecarPath().string());
    EXPECT_TRUE(ingest.get());
    EXPECT_EQ(rows("SELECT rating FROM assets"), "5\n");
    EXPECT_FALSE(gate.isHeld(sidecarPath().string())) << "released after the apply";
}

} // namespace
} // namespace quillon::index
