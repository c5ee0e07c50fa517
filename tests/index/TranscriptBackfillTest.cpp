#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "index/IndexTestSupport.h"
#include "index/sync/SidecarWriteCAS.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseQuillJSON.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using sidecar::QuillJSON;
using Report = SidecarBridge::TranscriptSidecarBackfillReport;

constexpr double kNow = 1'800'000'000;

int total(const Report& r) {
    return r.written + r.alreadyDurable + r.skippedMediaMissing + r.skippedDiskNewer + r.failed;
}

class TranscriptBackfillTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_shared<Database>(
            Database::inMemoryURL(), Database::Options{.inMemory = true, .now = [] {
                                                           return Database::Clock::time_point(
                                                               std::chrono::seconds(static_cast<long>(kNow)));
                                                       }});
        db->runMigrations();
    }
    void TearDown() override { SidecarWriteCAS::setRaceWindowHookForTesting({}); }

    void sql(const std::string& text) {
        testing::withConnection(*db, [&](sqlite3* c) { execute(c, text); });
    }

    // An indexed clip (its media file on disk unless `onDisk` is false) with a transcript by `model`.
    fs::path addClip(const std::string& name, const std::string& model = "base", bool onDisk = true) {
        const fs::path media = dir / name;
        if (onDisk) testing::writeBytes(media, "media");
        DatabaseAssets(*db).upsert(testing::clip(media.string()), Database::Clock::now());
        addTranscript(media, model);
        sql("UPDATE assets SET metadata_updated_at = 1000 WHERE id = '" + media.string() + "'");
        return media;
    }
    void addTranscript(const fs::path& media, const std::string& model) {
        sql("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES ('" +
            media.string() + "', 'en', '" + model + "', 0, 1000, 'hello from " + model + "')");
    }

    fs::path sidecarOf(const fs::path& media) const { return fs::path(media.string() + ".quill.json"); }

    // The clip's own document with `transcriptText` (none: no AI block) stamped `indexedAt`, on disk.
    void writeSidecar(const fs::path& media, const std::optional<std::string>& transcriptText,
                      double indexedAt) {
        QuillJSON doc = DatabaseQuillJSON(*db).buildQuillJSON(core::AssetID(media.string()));
        doc.indexedAt = core::unixTime(indexedAt);
        if (transcriptText)
            doc.ai->transcript->segments.at(0).text = *transcriptText;
        else
            doc.ai.reset();
        doc.write(sidecarOf(media));
    }

    std::optional<std::string> sidecarTranscript(const fs::path& media) {
        const auto doc = QuillJSON::read(sidecarOf(media));
        if (!doc.ai || !doc.ai->transcript) return std::nullopt;
        return doc.ai->transcript->segments.at(0).text;
    }

    testing::TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(TranscriptBackfillTest, SelectionByModel) {
    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(true, std::nullopt, false), Report{}) << "no transcripts";
    const fs::path media = addClip("a.mov", "base");
    addTranscript(media, "large");
    addClip("b.mov", "small");

    struct Case {
        const char* what;
        std::optional<std::set<std::string>> models;
        int examined;
    };
    const Case cases[] = {
        {"all models: each clip once", std::nullopt, 2},
        {"an empty set selects nothing", std::set<std::string>{}, 0},
        {"one of the clip's two models", std::set<std::string>{"large"}, 1},
        {"models of both clips", std::set<std::string>{"base", "small"}, 2},
        {"a model nobody used", std::set<std::string>{"tiny"}, 0},
    };
    for (const auto& c : cases) {
        const Report r = SidecarBridge(*db).backfillTranscriptSidecars(true, c.models, false);
        EXPECT_EQ(r.examined, c.examined) << c.what;
        EXPECT_EQ(r.written, c.examined) << c.what;
        EXPECT_EQ(total(r), r.examined) << c.what;
    }
}

TEST_F(TranscriptBackfillTest, EachClipLandsInOneCount) {
    // Its sidecar would count as newer on disk, but a clip without media is not looked at further.
    writeSidecar(addClip("a-gone.mov", "base", false), "edited elsewhere", 5000);
    writeSidecar(addClip("b-same.mov"), "hello from base", 5000);
    writeSidecar(addClip("c-disk-newer.mov"), "edited elsewhere", 1001);
    const fs::path sameStamp = addClip("d-same-stamp.mov");
    writeSidecar(sameStamp, "edited elsewhere", 1000);
    const fs::path none = addClip("e-none.mov");
    const fs::path junk = addClip("f-junk.mov");
    testing::writeBytes(sidecarOf(junk), "{not json");
    const fs::path noAI = addClip("g-no-ai.mov");
    writeSidecar(noAI, std::nullopt, 5000);

    Report expected;
    expected.examined = 7;
    expected.skippedMediaMissing = 1;
    expected.alreadyDurable = 1;
    expected.skippedDiskNewer = 1;
    expected.written = 4; // same stamp (not newer), none, junk, no AI block
    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(true, std::nullopt, false), expected);
    EXPECT_FALSE(fs::exists(sidecarOf(none))) << "a dry run writes nothing";
    EXPECT_EQ(testing::readBytes(sidecarOf(junk)), "{not json");

    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(false, std::nullopt, false), expected);
    for (const auto& media : {sameStamp, none, junk, noAI})
        EXPECT_EQ(sidecarTranscript(media), "hello from base") << media;
    EXPECT_EQ(sidecarTranscript(dir / "c-disk-newer.mov"), "edited elsewhere");
    EXPECT_FALSE(fs::exists(dir / "e-none.mov.xmp")) << "no XMP unless asked";

    // Everything written is durable now.
    const Report again = SidecarBridge(*db).backfillTranscriptSidecars(false, std::nullopt, false);
    EXPECT_EQ(again.alreadyDurable, 5);
    EXPECT_EQ(again.skippedDiskNewer, 1);
    EXPECT_EQ(again.skippedMediaMissing, 1);
    EXPECT_EQ(again.written, 0);
}

TEST_F(TranscriptBackfillTest, WritesTheXMPSidecarWhenAsked) {
    const fs::path plain = addClip("a.mov", "base");
    const fs::path withXMP = addClip("b.mov", "small");
    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(false, std::set<std::string>{"base"}, false).written, 1);
    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(false, std::set<std::string>{"small"}, true).written, 1);
    EXPECT_TRUE(fs::exists(sidecarOf(plain)));
    EXPECT_FALSE(fs::exists(dir / "a.mov.xmp"));
    EXPECT_TRUE(fs::exists(sidecarOf(withXMP)));
    EXPECT_TRUE(fs::exists(dir / "b.mov.xmp"));
}

TEST_F(TranscriptBackfillTest, AWriteThatKeepsLosingTheRaceCountsAsFailed) {
    const fs::path media = addClip("a.mov");
    writeSidecar(media, "older text", 900);
    // Another writer changes the file before every verify read.
    int round = 0;
    SidecarWriteCAS::setRaceWindowHookForTesting([&](const fs::path& url, int) {
        testing::writeBytes(url,
                            testing::readBytes(url) + std::string(static_cast<std::size_t>(++round), ' '));
    });
    const Report r = SidecarBridge(*db).backfillTranscriptSidecars(false, std::nullopt, false);
    EXPECT_EQ(r.examined, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.written, 0);
}

TEST_F(TranscriptBackfillTest, ASelectionCutShortThrowsBeforeWritingAnything) {
    const fs::path first = addClip("a.mov");
    addClip("b.mov");
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
    EXPECT_THROW(SidecarBridge(*db).backfillTranscriptSidecars(false, std::nullopt, false), DatabaseError);
    EXPECT_FALSE(fs::exists(sidecarOf(first)));
}

TEST_F(TranscriptBackfillTest, AFailedReadNeverCountsTheOlderSidecarAsNewer) {
    // The index (stamp 1000) is newer than the sidecar (900): whichever read fails, the run may fail or
    // write, but never take the sidecar for the newer side.
    const fs::path media = addClip("a.mov");
    bool failedOnce = false;
    for (std::size_t failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        writeSidecar(media, "older text", 900);
        std::vector<std::int32_t> steps(failAt, 0);
        steps.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(steps);
        try {
            const Report r = SidecarBridge(*db).backfillTranscriptSidecars(true, std::nullopt, false);
            EXPECT_EQ(r.skippedDiskNewer, 0);
            failedOnce = failedOnce || r.failed == 1;
        } catch (const DatabaseError&) {
            // the selection itself
        }
        const bool reached = db->debugForcedStepErrorsForTesting().empty();
        db->setDebugForcedStepErrorsForTesting({});
        if (!reached) break; // past the last step of the run
    }
    EXPECT_TRUE(failedOnce);
}

TEST_F(TranscriptBackfillTest, AClosedIndexDoesNothing) {
    const fs::path media = addClip("a.mov");
    db->close();
    EXPECT_EQ(SidecarBridge(*db).backfillTranscriptSidecars(false, std::nullopt, false), Report{});
    EXPECT_FALSE(fs::exists(sidecarOf(media)));
}

} // namespace
} // namespace quillon::index
