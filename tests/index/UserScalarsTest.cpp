#include "index/LogFieldTestSupport.h"
#include "index/MetadataError.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillon::index {
namespace {

using sidecar::FieldProvenance;
using sidecar::LogSource;
using Names = std::vector<std::string>;

// Field clocks come from the wall clock, the clip stamp from the index clock (1000 s here): far apart.
constexpr double kWallClockFloor = 1.6e9;

class UserScalarsTest : public testing::LogFieldFixture {
protected:
    std::optional<double> clock(std::string_view column, const core::AssetID& id) {
        return real("SELECT " + std::string(column) + " FROM assets WHERE id = ?", {id.rawValue()});
    }
    std::int64_t provenanceRows() {
        return db->withConnection([](sqlite3* c) {
            Statement s(c, "SELECT COUNT(*) FROM native_provenance");
            s.step();
            return s.int64(0);
        });
    }
    static FieldProvenance record(LogSource source, bool confirmed, double at) {
        return FieldProvenance{source, confirmed, core::unixTime(at)};
    }
};

TEST_F(UserScalarsTest, TitleIsTrimmedAndStampsItsClockAndTheClip) {
    struct Case {
        std::optional<std::string> input;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases{
        {"  Take \xE2\x80\x94 two \n", "Take \xE2\x80\x94 two"},
        {"   ", std::nullopt},
        {"\n\t", std::nullopt},
        {"Wide", "Wide"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        run("UPDATE assets SET title_clock = NULL");
        setClock(clockSeconds + 1);
        db->setTitle(c.input, a);
        EXPECT_EQ(db->title(a), c.stored) << c.input.value_or("<none>");
        EXPECT_GT(clock("title_clock", a).value_or(0), kWallClockFloor);
        EXPECT_EQ(stamp(a), clockSeconds);
    }
    EXPECT_EQ(db->title(b), std::nullopt);
    EXPECT_EQ(provenanceRows(), 0) << "a title records no provenance";
}

TEST_F(UserScalarsTest, AFailedTitleWriteIsThrownAndLeavesTheClipUnstamped) {
    db->setTitle("before", a);
    const double before = stamp(a);
    setClock(5000);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(db->setTitle("after", a), DatabaseError);
    EXPECT_EQ(db->title(a), "before");
    EXPECT_EQ(stamp(a), before);
}

TEST_F(UserScalarsTest, ColumnReadersTellNoneFromStoredValues) {
    run("UPDATE assets SET notes = 'n', color_label = 'red', rating = 0, review_flag = 0 WHERE id = ?",
        {a.rawValue()});
    EXPECT_EQ(db->notes(a), "n");
    EXPECT_EQ(db->colorLabel(a), "red");
    EXPECT_EQ(db->rating(a), 0);
    EXPECT_EQ(db->reviewFlag(a), 0) << "a stored 0 is a value";
    for (const auto& id : {b, core::AssetID("/media/none.mov")}) {
        EXPECT_EQ(db->notes(id), std::nullopt);
        EXPECT_EQ(db->colorLabel(id), std::nullopt);
        EXPECT_EQ(db->rating(id), std::nullopt);
        EXPECT_EQ(db->reviewFlag(id), std::nullopt);
    }
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(db->colorLabel(a), DatabaseError) << "a failed read is not an absent value";
}

TEST_F(UserScalarsTest, MetadataUpdatedAtIsTheStamp) {
    EXPECT_EQ(db->metadataUpdatedAt(a), 0);
    DatabaseMetadata(*db).setMetadataUpdatedAt(1234.5, a);
    EXPECT_EQ(db->metadataUpdatedAt(a), 1234.5);
    setClock(8000);
    db->touchMetadata(b);
    EXPECT_EQ(db->metadataUpdatedAt(b), 8000);
    EXPECT_EQ(db->metadataUpdatedAt(core::AssetID("/media/none.mov")), 0);
}

// The display reads of this area never throw: a failed read answers with what it read before the
// failure and is recorded under the read's site.
TEST_F(UserScalarsTest, DisplayReadsDegradeAndRecordTheirSite) {
    using T = Database::NativeTarget;
    struct Case {
        const char* what;
        std::function<void()> breakRead;
        std::function<std::size_t()> read; // how many values the read answered with
        std::size_t expected;
        const char* site;
    };
    const auto provenance = [&] { return db->nativeProvenance(a).size(); };
    const auto stamp = [&] { return db->metadataUpdatedAt(a) == 0 ? std::size_t{0} : std::size_t{1}; };
    const auto failStep = [&](std::vector<std::int32_t> steps) {
        return [this, steps] { db->setDebugForcedStepErrorsForTesting(steps); };
    };
    const std::vector<Case> cases{
        {"provenance, step after the first row", failStep({0, SQLITE_IOERR}), provenance, 1,
         "nativeProvenance.forAsset"},
        {"provenance, first step", failStep({SQLITE_IOERR}), provenance, 0, "nativeProvenance.forAsset"},
        {"provenance, unpreparable", [&] { run("DROP TABLE native_provenance"); }, provenance, 0,
         "nativeProvenance.forAsset"},
        {"stamp, step", failStep({SQLITE_IOERR}), stamp, 0, "metadata.updatedAt"},
        {"stamp, unpreparable",
         [&] { run("ALTER TABLE assets RENAME COLUMN metadata_updated_at TO renamed_stamp"); }, stamp, 0,
         "metadata.updatedAt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db = Database::inMemory();
        SetUp();
        db->recordNativeProvenance(T::notes, LogSource::ai, false, core::unixTime(100), a);
        db->recordNativeProvenance(T::rating, LogSource::user, true, core::unixTime(100), a);
        DatabaseMetadata(*db).setMetadataUpdatedAt(1234.5, a);
        ASSERT_EQ(provenance(), 2u);
        ASSERT_EQ(stamp(), 1u);
        IndexReadHealth::shared().resetForTesting();
        c.breakRead();
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{c.site});
        db->setDebugForcedStepErrorsForTesting({});
    }
    IndexReadHealth::shared().resetForTesting();
}

TEST_F(UserScalarsTest, StampNativeScalarClockWritesOnlyKnownFieldsWithFiniteTimes) {
    struct Case {
        std::string field;
        double at;
        std::optional<std::string> column; // the clock that must change
    };
    const std::vector<Case> cases{
        {"tags", 42.5, "tags_clock"},
        {"color_label", 7, "color_label_clock"},
        {"reframe", 9, std::nullopt},
        {"log_override", 9, std::nullopt},
        {"tags_clock", 9, std::nullopt},
        {"rating", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"rating", std::numeric_limits<double>::infinity(), std::nullopt},
        {"title", -std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        for (const auto& [field, column] : DatabaseMetadata::NativeScalarClock::columns())
            run("UPDATE assets SET " + column + " = NULL");
        db->stampNativeScalarClock(c.field, c.at, a);
        for (const auto& [field, column] : DatabaseMetadata::NativeScalarClock::columns()) {
            const auto expected = column == c.column ? std::optional<double>(c.at) : std::nullopt;
            EXPECT_EQ(clock(column, a), expected) << c.field << " " << column;
        }
    }
    const std::map<std::string, std::string, std::less<>> expected{
        {"color_label", "color_label_clock"}, {"notes", "notes_clock"}, {"rating", "rating_clock"},
        {"review_flag", "review_flag_clock"}, {"tags", "tags_clock"},   {"title", "title_clock"}};
    EXPECT_EQ(DatabaseMetadata::NativeScalarClock::columns(), expected);
}

TEST_F(UserScalarsTest, DeleteTagsRemovesOneSourceWithoutStamping) {
    db->appendTags({"beach", "sea"}, a, TagSource::ai);
    db->appendTags({"beach"}, a, TagSource::user);
    db->appendTags({"beach"}, b, TagSource::ai);
    setClock(9000);
    const double before = stamp(a);
    db->deleteTags(TagSource::ai, a);
    EXPECT_EQ(db->tags(a, std::nullopt), Names{"beach"});
    EXPECT_EQ(db->tags(a, TagSource::user), Names{"beach"});
    EXPECT_EQ(db->tags(b, TagSource::ai), Names{"beach"});
    EXPECT_EQ(stamp(a), before);
    EXPECT_EQ(clock("tags_clock", a), std::nullopt);
}

TEST_F(UserScalarsTest, ReframesThatDoNotDecodeReadAsNone) {
    const core::AssetID c{"/media/c.mov"};
    const core::AssetID d{"/media/d.mov"};
    DatabaseAssets(*db).upsert(testing::clip(c.rawValue()), Clock::now());
    DatabaseAssets(*db).upsert(testing::clip(d.rawValue()), Clock::now());
    sidecar::Reframe turned;
    turned.rotationDegrees = 180;
    turned.updatedAt = core::unixTime(55);
    db->setReframe(turned, a);
    run("UPDATE assets SET reframe = '{\"mirrored\": true}' WHERE id = ?", {b.rawValue()});
    run("UPDATE assets SET reframe = '{\"rotation\": \"ninety\"}' WHERE id = ?", {c.rawValue()});
    run("UPDATE assets SET reframe = 'not json' WHERE id = ?", {d.rawValue()});

    EXPECT_EQ(db->reframe(a), turned);
    sidecar::Reframe mirrored;
    mirrored.mirrored = true;
    EXPECT_EQ(db->reframe(b), mirrored);
    EXPECT_EQ(db->reframe(c), std::nullopt);
    EXPECT_EQ(db->reframe(d), std::nullopt);
    const std::unordered_map<core::AssetID, sidecar::Reframe> all{{a, turned}, {b, mirrored}};
    EXPECT_EQ(db->allReframes(), all);
}

TEST_F(UserScalarsTest, UserAnnotationsAreUserSideTagsAndNonEmptyNotes) {
    struct Clip {
        std::string id;
        std::vector<TagSource> tagSources;
        std::optional<std::string> notes;
        bool annotated;
    };
    const std::vector<Clip> clips{
        {"/m/subject.mov", {TagSource::subject}, std::nullopt, true},
        {"/m/preset.mov", {TagSource::preset}, std::nullopt, true},
        {"/m/xmp.mov", {TagSource::xmp}, std::nullopt, true},
        {"/m/user.mov", {TagSource::user, TagSource::ai}, std::nullopt, true},
        {"/m/notes.mov", {}, "remember", true},
        {"/m/machine.mov", {TagSource::ai, TagSource::log}, std::nullopt, false},
        {"/m/emptynotes.mov", {}, "", false},
    };
    std::set<core::AssetID> expected;
    for (const auto& clip : clips) {
        const core::AssetID id{clip.id};
        DatabaseAssets(*db).upsert(testing::clip(clip.id), Clock::now());
        for (TagSource source : clip.tagSources)
            db->appendTags({"t"}, id, source);
        if (clip.notes) run("UPDATE assets SET notes = ? WHERE id = ?", {*clip.notes, clip.id});
        if (clip.annotated) expected.insert(id);
    }
    db->setRating(5, LogSource::user, true, core::AssetID("/m/machine.mov"));
    db->setTitle("titled", core::AssetID("/m/machine.mov"));
    EXPECT_EQ(db->assetIDsWithUserAnnotations(), expected);
}

TEST_F(UserScalarsTest, NativeTargetTexts) {
    const std::vector<std::pair<Database::NativeTarget, std::string>> texts{
        {Database::NativeTarget::reviewFlag, "review_flag"},
        {Database::NativeTarget::rating, "rating"},
        {Database::NativeTarget::colorLabel, "color_label"},
        {Database::NativeTarget::notes, "notes"},
        {Database::NativeTarget::tags, "tags"}};
    for (const auto& [target, text] : texts) {
        EXPECT_EQ(Database::nativeTargetText(target), text);
        EXPECT_EQ(Database::nativeTargetFromString(text), target);
    }
    for (const char* other : {"note", "Rating", "log_field", "title", ""})
        EXPECT_EQ(Database::nativeTargetFromString(other), std::nullopt) << other;

    EXPECT_EQ(Database::nativeTargetFrom(core::FieldTarget::note), Database::NativeTarget::notes);
    EXPECT_EQ(Database::nativeTargetFrom(core::FieldTarget::reviewFlag), Database::NativeTarget::reviewFlag);
    EXPECT_EQ(Database::nativeTargetFrom(core::FieldTarget::logField), std::nullopt);
}

TEST_F(UserScalarsTest, ProvenanceKeepsTheNewestRecord) {
    using T = Database::NativeTarget;
    db->recordNativeProvenance(T::notes, LogSource::ai, false, core::unixTime(100), a);
    db->recordNativeProvenance(T::notes, LogSource::user, true, core::unixTime(90), a);
    EXPECT_EQ(db->nativeProvenance(a).at("notes"), record(LogSource::ai, false, 100)) << "older loses";
    db->recordNativeProvenance(T::notes, LogSource::user, true, core::unixTime(100), a);
    EXPECT_EQ(db->nativeProvenance(a).at("notes"), record(LogSource::user, true, 100))
        << "equal time replaces";
    db->recordNativeProvenance(T::rating, LogSource::ai, true, core::unixTime(1.25), b);
    EXPECT_EQ(db->nativeProvenance(b),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, true, 1.25)}}));
    EXPECT_TRUE(db->nativeProvenance(core::AssetID("/media/none.mov")).empty());
}

TEST_F(UserScalarsTest, ProvenanceRowsReadLeniently) {
    const std::vector<std::tuple<std::string, std::string, std::int64_t, FieldProvenance>> rows{
        {"rating", "AI", 1, record(LogSource::user, true, 5)},
        {"notes", "manual", 2, record(LogSource::user, true, 5)},
        {"tags", "ai", 0, record(LogSource::ai, false, 5)},
        {"someday_field", "ai", 1, record(LogSource::ai, true, 5)},
    };
    std::map<std::string, FieldProvenance> expected;
    for (const auto& [target, source, confirmed, out] : rows) {
        run("INSERT INTO native_provenance (asset_id, target, source, confirmed, updated_at) VALUES (?, ?, "
            "?, " +
                std::to_string(confirmed) + ", 5)",
            {a.rawValue(), target, source});
        expected.emplace(target, out);
    }
    EXPECT_EQ(db->nativeProvenance(a), expected);
}

TEST_F(UserScalarsTest, ApplyProvenanceWritesKnownTargetsEachOnItsOwn) {
    db->applyNativeProvenance({{"rating", record(LogSource::ai, false, 10)},
                               {"note", record(LogSource::ai, false, 10)},
                               {"tags", record(LogSource::user, true, 11)}},
                              a);
    EXPECT_EQ(db->nativeProvenance(a),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, false, 10)},
                                                      {"tags", record(LogSource::user, true, 11)}}));

    // An older incoming record changes nothing; a failing entry does not stop the next one.
    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // "color_label", first in key order
    db->applyNativeProvenance({{"color_label", record(LogSource::user, true, 20)},
                               {"rating", record(LogSource::user, true, 9)},
                               {"review_flag", record(LogSource::ai, true, 20)}},
                              a);
    EXPECT_EQ(db->nativeProvenance(a),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, false, 10)},
                                                      {"review_flag", record(LogSource::ai, true, 20)},
                                                      {"tags", record(LogSource::user, true, 11)}}));
}

TEST_F(UserScalarsTest, ProvenanceFailuresAreReportedWhereTheyMatter) {
    db->recordNativeProvenance(Database::NativeTarget::rating, LogSource::user, true, core::unixTime(3), a);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(
        db->recordNativeProvenance(Database::NativeTarget::tags, LogSource::user, true, core::unixTime(3), a),
        DatabaseError);
    IndexReadHealth::shared().resetForTesting();
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_TRUE(db->nativeProvenance(a).empty());
    EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{"nativeProvenance.forAsset"})
        << "a broken read must not look complete";
    IndexReadHealth::shared().resetForTesting();
    EXPECT_EQ(db->nativeProvenance(a).size(), 1u);

    // Bookkeeping of an edit: a failed provenance row does not fail the notes.
    db->queueForcedStepErrorForTesting(0);            // the notes update
    db->queueForcedStepErrorForTesting(0);            // the clip stamp
    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // the provenance row
    db->setNotes("kept", LogSource::user, true, a);
    EXPECT_EQ(db->notes(a), "kept");
    EXPECT_EQ(db->nativeProvenance(a).count("notes"), 0u);
}

TEST_F(UserScalarsTest, ClosedIndexWritesNothingAndReadsEmpty) {
    db->close();
    db->setTitle("t", a);
    db->deleteTags(TagSource::user, a);
    db->touchMetadata(a);
    db->stampNativeScalarClock("tags", 1, a);
    db->recordNativeProvenance(Database::NativeTarget::tags, LogSource::user, true, core::unixTime(1), a);
    db->applyNativeProvenance({{"tags", record(LogSource::user, true, 1)}}, a);
    EXPECT_EQ(db->title(a), std::nullopt);
    EXPECT_EQ(db->rating(a), std::nullopt);
    EXPECT_EQ(db->reframe(a), std::nullopt);
    EXPECT_TRUE(db->allReframes().empty());
    EXPECT_TRUE(db->assetIDsWithUserAnnotations().empty());
    EXPECT_EQ(db->metadataUpdatedAt(a), 0);
    EXPECT_TRUE(db->nativeProvenance(a).empty());
}

TEST(MetadataErrorTest, Descriptions) {
    EXPECT_STREQ(MetadataError::invalidName(" /").what(), "invalid file name: \" /\"");
    EXPECT_EQ(MetadataError::invalidName(" /").name(), " /");
    EXPECT_STREQ(MetadataError::renameTargetExists("/v/A001.mov").what(),
                 "a file already exists at /v/A001.mov \xE2\x80\x94 choose another name");
    const auto tooLong = MetadataError::nameTooLong(241, 240);
    EXPECT_STREQ(tooLong.what(),
                 "file name is 241 bytes \xE2\x80\x94 the limit is 240 (Windows/NAS-safe); shorten "
                 "the name");
    EXPECT_EQ(tooLong.kind(), MetadataError::Kind::nameTooLong);
}

} // namespace
} // namespace quillon::index
