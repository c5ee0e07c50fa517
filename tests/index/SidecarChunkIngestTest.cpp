#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "index/SidecarTestSupport.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarPaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {
namespace {

using sidecar::QuillJSON;

constexpr double kNow = 1'800'000'000;

sidecar::Marker marker(const std::string& id) {
    sidecar::Marker m;
    m.id = id;
    m.tMs = 1500;
    m.createdAt = core::unixTime(950.0);
    m.updatedAt = core::unixTime(950.0);
    return m;
}

// Clips "c<N>.mov" in one folder, each with a sidecar made from the index's own document; every index
// opened holds the same rows, so the single-clip and the chunked read-in can be run side by side.
class SidecarChunkIngestTest : public testing::IndexFixture {
protected:
    // A clip's sidecar bytes made from the index's own document (stamped 1000, like the clip); none: no
    // file.
    using Bytes = std::optional<std::string>;
    struct Case {
        const char* what;
        std::function<Bytes(QuillJSON&)> make;
        bool taken;
        bool rowsChange;
        bool indexed = true; // false: the index does not know the clip
    };

    static constexpr const char* kRefusedMarker = "6f1c2d3e-0000-4000-8000-0000000000ab";
    static constexpr const char* kRollbackMarker = "6f1c2d3e-0000-4000-8000-0000000000cd";

    static const std::vector<Case>& cases() {
        static const std::vector<Case> table = {
            {"newer, a newer rating", [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(2000.0);
                 d.user->rating = 5;
                 d.user->fieldClocks.value()["rating"] = 1500;
                 return d.encoded();
             }, true, true},
            {"older, same content", [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(900.0);
                 return d.encoded();
             }, false, false},
            {"same stamp, same content", [](QuillJSON& d) -> Bytes { return d.encoded(); }, false, false},
            {"same stamp, a marker the index lacks",
             [](QuillJSON& d) -> Bytes {
                 d.user->markers = std::vector{marker("6f1c2d3e-0000-4000-8000-000000000001")};
                 return d.encoded();
             },
             true, true},
            {"corrupt", [](QuillJSON&) -> Bytes { return "{not json"; },
             false, false},
            {"vanished after listing", [](QuillJSON&) -> Bytes { return std::nullopt; },
             false, false},
            {"its apply is refused",
             [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(2000.0);
                 d.user->rating = 1;
                 d.user->markers = std::vector{marker(kRefusedMarker)};
                 return d.encoded();
             },
             true, false},
            {"its apply rolls the whole transaction back",
             [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(2000.0);
                 d.user->rating = 2;
                 d.user->markers = std::vector{marker(kRollbackMarker)};
                 return d.encoded();
             },
             true, false},
            {"newer, after the failed ones", [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(3000.0);
                 d.user->title = "From disk";
                 d.user->fieldClocks.value()["title"] = 2500;
                 return d.encoded();
             }, true, true},
            {"a clip the index does not know", [](QuillJSON& d) -> Bytes {
                 d.indexedAt = core::unixTime(2000.0);
                 return d.encoded();
             },
             false, false, false},
        };
        return table;
    }

    std::filesystem::path mediaOf(std::size_t i) const { return folder / ("c" + std::to_string(i) + ".mov"); }
    core::AssetID idOf(std::size_t i) const { return core::AssetID(mediaOf(i).string()); }

    // A fresh index holding the indexed clips (fixed times), with triggers that refuse the two markers.
    void openPopulated() {
        openIndex(testing::fixedClock(kNow));
        for (std::size_t i = 0; i < cases().size(); ++i) {
            testing::writeBytes(mediaOf(i), "media");
            DatabaseAssets(*db).upsert(testing::clip(mediaOf(i).string()),
                                       Database::Clock::time_point(std::chrono::seconds(1'700'000'000)));
        }
        sql("UPDATE assets SET rating = 3, rating_clock = 1000, title = 'T', title_clock = 1000, "
            "metadata_updated_at = 1000");
        sql(std::string("CREATE TRIGGER refuse_marker BEFORE INSERT ON markers WHEN NEW.id = '") + kRefusedMarker +
            "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        sql(std::string("CREATE TRIGGER rollback_marker BEFORE INSERT ON markers WHEN NEW.id = '") +
            kRollbackMarker + "' BEGIN SELECT RAISE(ROLLBACK, 'rolled back'); END");
    }

    // Writes every case's sidecar from the open index, then forgets the clips the index must not know.
    void writeSidecars() {
        for (std::size_t i = 0; i < cases().size(); ++i) {
            QuillJSON doc = quill().buildQuillJSON(idOf(i));
            doc.indexedAt = core::unixTime(1000.0);
            if (const auto bytes = cases()[i].make(doc))
                testing::writeBytes(sidecar::SidecarPaths::quillJSONURL(mediaOf(i)), *bytes);
        }
        forgetUnindexed();
    }

    void forgetUnindexed() {
        for (std::size_t i = 0; i < cases().size(); ++i)
            if (!cases()[i].indexed) sql("DELETE FROM assets WHERE id = '" + idOf(i).rawValue() + "'");
    }

    // Everything an apply can change for one clip.
    std::string clipRows(const core::AssetID& id) {
        std::string out;
        out += rows("SELECT * FROM assets WHERE id = '" + id.rawValue() + "'");
        out += rows("SELECT tag, source FROM tags WHERE asset_id = '" + id.rawValue() + "' ORDER BY 1, 2");
        out += rows("SELECT * FROM markers WHERE asset_id = '" + id.rawValue() + "' ORDER BY 1");
        out += rows("SELECT * FROM log_fields WHERE asset_id = '" + id.rawValue() + "' ORDER BY 1, 2");
        return out;
    }

    std::vector<SidecarBridge::SidecarIngestItem> allItems() const {
        std::vector<SidecarBridge::SidecarIngestItem> items;
        for (std::size_t i = 0; i < cases().size(); ++i)
            items.push_back({idOf(i), mediaOf(i)});
        return items;
    }

    testing::TempDir folder;
};

TEST_F(SidecarChunkIngestTest, AChunkAnswersAndWritesWhatOneClipAtATimeDoes) {
    openPopulated();
    writeSidecars();
    std::vector<std::string> before;
    for (std::size_t i = 0; i < cases().size(); ++i)
        before.push_back(clipRows(idOf(i)));

    std::vector<bool> single;
    for (std::size_t i = 0; i < cases().size(); ++i)
        single.push_back(SidecarBridge(*db).ingestSidecarIfNewer(idOf(i), mediaOf(i)));
    std::vector<std::string> singleRows;
    for (std::size_t i = 0; i < cases().size(); ++i)
        singleRows.push_back(clipRows(idOf(i)));

    openPopulated();
    forgetUnindexed();
    const std::vector<bool> chunked = SidecarBridge(*db).ingestSidecarsIfNewer(allItems());
    ASSERT_EQ(chunked.size(), cases().size());

    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Case& c = cases()[i];
        EXPECT_EQ(single[i], c.taken) << "single: " << c.what;
        EXPECT_EQ(chunked[i], c.taken) << "chunk: " << c.what;
        const std::string rowsNow = clipRows(idOf(i));
        EXPECT_EQ(rowsNow, singleRows[i]) << c.what;
        EXPECT_EQ(rowsNow != before[i], c.rowsChange) << c.what;
    }
    // The applied values themselves, after the failed clips in the same chunk.
    EXPECT_EQ(rows("SELECT rating, metadata_updated_at FROM assets WHERE id = '" + idOf(0).rawValue() + "'"),
              "5|2000.0\n");
    EXPECT_EQ(rows("SELECT count(*) FROM markers WHERE asset_id = '" + idOf(3).rawValue() + "'"), "1\n");
    EXPECT_EQ(rows("SELECT title FROM assets WHERE id = '" + idOf(8).rawValue() + "'"), "From disk\n");
    EXPECT_EQ(rows("SELECT rating FROM assets WHERE id IN ('" + idOf(6).rawValue() + "', '" + idOf(7).rawValue() +
                   "')"),
              "3\n3\n");
    for (const auto& item : allItems())
        EXPECT_FALSE(sidecar::SidecarFileGate::shared().isHeld(sidecar::SidecarPaths::quillJSONURL(item.fileURL).string()))
            << "every gate released";
}

TEST_F(SidecarChunkIngestTest, AChunkIsOneCommitAndAnnouncesOnlyTheAppliedClips) {
    openPopulated();
    writeSidecars();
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
    std::set<std::string> announced;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) {
        for (const auto& id : change.assetIDs) announced.insert(id.rawValue());
    });

    SidecarBridge(*db).ingestSidecarsIfNewer(allItems());
    EXPECT_EQ(commits, 1);
    std::set<std::string> expected;
    for (std::size_t i = 0; i < cases().size(); ++i)
        if (cases()[i].rowsChange) expected.insert(idOf(i).rawValue());
    EXPECT_EQ(announced, expected);

    // Again: nothing left to take, no commit, no announcement.
    commits = 0;
    announced.clear();
    const auto again = SidecarBridge(*db).ingestSidecarsIfNewer(allItems());
    for (std::size_t i = 0; i < cases().size(); ++i)
        if (cases()[i].rowsChange) {
            EXPECT_FALSE(again[i]) << cases()[i].what;
        }
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(announced.empty());
    testing::withConnection(*db, [](sqlite3* c) { sqlite3_commit_hook(c, nullptr, nullptr); });
}

TEST_F(SidecarChunkIngestTest, AWarmChunkPreparesNoStatementPerClip) {
    openPopulated();
    // Two chunks of clips of one shape: a newer rating and a new marker each.
    const auto makeChunk = [&](int first, int count) {
        std::vector<SidecarBridge::SidecarIngestItem> items;
        for (int n = first; n < first + count; ++n) {
            const auto media = folder / ("w" + std::to_string(n) + ".mov");
            const core::AssetID id = testing::indexMediaFile(*db, media);
            sql("UPDATE assets SET rating = 3, rating_clock = 1000, metadata_updated_at = 1000 WHERE id = '" +
                id.rawValue() + "'");
            QuillJSON doc = quill().buildQuillJSON(id);
            doc.indexedAt = core::unixTime(2000.0);
            doc.user->rating = 4;
            char markerID[40];
            std::snprintf(markerID, sizeof markerID, "6f1c2d3e-0000-4000-8000-%012d", n);
            doc.user->markers = std::vector{marker(markerID)};
            doc.write(sidecar::SidecarPaths::quillJSONURL(media));
            items.push_back({id, media});
        }
        return items;
    };
    const auto first = makeChunk(0, 3);
    const auto second = makeChunk(3, 3);
    EXPECT_EQ(SidecarBridge(*db).ingestSidecarsIfNewer(first), std::vector<bool>(3, true));

    // A statement that runs for the first time since it was prepared has run count 0.
    struct Seen {
        int fresh = 0;
        int runs = 0;
        std::vector<std::string> freshTexts;
    } seen;
    testing::withConnection(*db, [&](sqlite3* c) {
        sqlite3_trace_v2(
            c, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* p, void* x) {
                auto& s = *static_cast<Seen*>(context);
                const std::string text = static_cast<const char*>(x);
                if (text.rfind("--", 0) == 0) return 0; // a trigger's program, not a statement
                ++s.runs;
                if (sqlite3_stmt_status(static_cast<sqlite3_stmt*>(p), SQLITE_STMTSTATUS_RUN, 0) == 0) {
                    ++s.fresh;
                    s.freshTexts.push_back(text);
                }
                return 0;
            },
            &seen);
    });
    EXPECT_EQ(SidecarBridge(*db).ingestSidecarsIfNewer(second), std::vector<bool>(3, true));
    testing::withConnection(*db, [](sqlite3* c) { sqlite3_trace_v2(c, 0, nullptr, nullptr); });

    // Only the chunk's own BEGIN and COMMIT are prepared afresh.
    EXPECT_EQ(seen.freshTexts, (std::vector<std::string>{"BEGIN", "COMMIT"}));
    EXPECT_GT(seen.runs, 3 * 10) << "the trace saw the clips' statements";
    EXPECT_EQ(rows("SELECT count(*) FROM markers WHERE asset_id LIKE '%w_.mov'"), "6\n");
}

} // namespace
} // namespace quillon::index
