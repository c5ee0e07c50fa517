#include "index/LogFieldTestSupport.h"
#include "index/sync/MetadataError.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseNativeProvenance.h"
#include "index/tables/logging/DatabaseUserScalars.h"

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
        return testing::withConnection(*db, [](sqlite3* c) {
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
        userScalars().setTitle(c.input, a);
        EXPECT_EQ(userScalars().title(a), c.stored) << c.input.value_or("<none>");
        EXPECT_GT(clock("title_clock", a).value_or(0), kWallClockFloor);
        EXPECT_EQ(stamp(a), clockSeconds);
    }
    EXPECT_EQ(userScalars().title(b), std::nullopt);
    EXPECT_EQ(provenanceRows(), 0) << "a title records no provenance";
}

TEST_F(UserScalarsTest, AFailedTitleWriteIsThrownAndLeavesTheClipUnstamped) {
    userScalars().setTitle("before", a);
    const double before = stamp(a);
    setClock(5000);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(userScalars().setTitle("after", a), DatabaseError);
    EXPECT_EQ(userScalars().title(a), "before");
    EXPECT_EQ(stamp(a), before);
}

TEST_F(UserScalarsTest, ColumnReadersTellNoneFromStoredValues) {
    run("UPDATE assets SET notes = 'n', color_label = 'red', rating = 0, review_flag = 0 WHERE id = ?",
        {a.rawValue()});
    EXPECT_EQ(userScalars().notes(a), "n");
    EXPECT_EQ(userScalars().colorLabel(a), "red");
    EXPECT_EQ(userScalars().rating(a), 0);
    EXPECT_EQ(userScalars().reviewFlag(a), 0) << "a stored 0 is a value";
    for (const auto& id : {b, core::AssetID("/media/none.mov")}) {
        EXPECT_EQ(userScalars().notes(id), std::nullopt);
        EXPECT_EQ(userScalars().colorLabel(id), std::nullopt);
        EXPECT_EQ(userScalars().rating(id), std::nullopt);
        EXPECT_EQ(userScalars().reviewFlag(id), std::nullopt);
    }
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(userScalars().colorLabel(a), DatabaseError) << "a failed read is not an absent value";
}

TEST_F(UserScalarsTest, MetadataUpdatedAtIsTheStamp) {
    EXPECT_EQ(userScalars().metadataUpdatedAt(a), 0);
    DatabaseMetadata(*db).setMetadataUpdatedAt(1234.5, a);
    EXPECT_EQ(userScalars().metadataUpdatedAt(a), 1234.5);
    setClock(8000);
    userScalars().touchMetadata(b);
    EXPECT_EQ(userScalars().metadataUpdatedAt(b), 8000);
    EXPECT_EQ(userScalars().metadataUpdatedAt(core::AssetID("/media/none.mov")), 0);
}

// The display reads of this area never throw: a failed read answers with what it read before the
// failure and is recorded under the read's site.
TEST_F(UserScalarsTest, DisplayReadsDegradeAndRecordTheirSite) {
    using T = DatabaseNativeProvenance::NativeTarget;
    struct Case {
        const char* what;
        std::function<void()> breakRead;
        std::function<std::size_t()> read; // how many values the read answered with
        std::size_t expected;
        const char* site;
    };
    const auto provenance = [&] { return provenanceTable().nativeProvenance(a).size(); };
    const auto stamp = [&] {
        return userScalars().metadataUpdatedAt(a) == 0 ? std::size_t{0} : std::size_t{1};
    };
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
        provenanceTable().recordNativeProvenance(T::notes, LogSource::ai, false, core::unixTime(100), a);
        provenanceTable().recordNativeProvenance(T::rating, LogSource::user, true, core::unixTime(100), a);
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
        userScalars().stampNativeScalarClock(c.field, c.at, a);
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
    nativeFields().appendTags({"beach", "sea"}, a, TagSource::ai);
    nativeFields().appendTags({"beach"}, a, TagSource::user);
    nativeFields().appendTags({"beach"}, b, TagSource::ai);
    setClock(9000);
    const double before = stamp(a);
    userScalars().deleteTags(TagSource::ai, a);
    EXPECT_EQ(nativeFields().tags(a, std::nullopt), Names{"beach"});
    EXPECT_EQ(nativeFields().tags(a, TagSource::user), Names{"beach"});
    EXPECT_EQ(nativeFields().tags(b, TagSource::ai), Names{"beach"});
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
    nativeFields().setReframe(turned, a);
    run("UPDATE assets SET reframe = '{\"mirrored\": true}' WHERE id = ?", {b.rawValue()});
    run("UPDATE assets SET reframe = '{\"rotation\": \"ninety\"}' WHERE id = ?", {c.rawValue()});
    run("UPDATE assets SET reframe = 'not json' WHERE id = ?", {d.rawValue()});

    EXPECT_EQ(userScalars().reframe(a), turned);
    sidecar::Reframe mirrored;
    mirrored.mirrored = true;
    EXPECT_EQ(userScalars().reframe(b), mirrored);
    EXPECT_EQ(userScalars().reframe(c), std::nullopt);
    EXPECT_EQ(userScalars().reframe(d), std::nullopt);
    const std::unordered_map<core::AssetID, sidecar::Reframe> all{{a, turned}, {b, mirrored}};
    EXPECT_EQ(userScalars().allReframes(), all);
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
            nativeFields().appendTags({"t"}, id, source);
        if (clip.notes) run("UPDATE assets SET notes = ? WHERE id = ?", {*clip.notes, clip.id});
        if (clip.annotated) expected.insert(id);
    }
    nativeFields().setRating(5, LogSource::user, true, core::AssetID("/m/machine.mov"));
    userScalars().setTitle("titled", core::AssetID("/m/machine.mov"));
    EXPECT_EQ(userScalars().assetIDsWithUserAnnotations(), expected);
}

TEST_F(UserScalarsTest, NativeTargetTexts) {
    const std::vector<std::pair<DatabaseNativeProvenance::NativeTarget, std::string>> texts{
        {DatabaseNativeProvenance::NativeTarget::reviewFlag, "review_flag"},
        {DatabaseNativeProvenance::NativeTarget::rating, "rating"},
        {DatabaseNativeProvenance::NativeTarget::colorLabel, "color_label"},
        {DatabaseNativeProvenance::NativeTarget::notes, "notes"},
        {DatabaseNativeProvenance::NativeTarget::tags, "tags"}};
    for (const auto& [target, text] : texts) {
        EXPECT_EQ(DatabaseNativeProvenance::nativeTargetText(target), text);
        EXPECT_EQ(DatabaseNativeProvenance::nativeTargetFromString(text), target);
    }
    for (const char* other : {"note", "Rating", "log_field", "title", ""})
        EXPECT_EQ(DatabaseNativeProvenance::nativeTargetFromString(other), std::nullopt) << other;

    EXPECT_EQ(DatabaseNativeProvenance::nativeTargetFrom(core::FieldTarget::note),
              DatabaseNativeProvenance::NativeTarget::notes);
    EXPECT_EQ(DatabaseNativeProvenance::nativeTargetFrom(core::FieldTarget::reviewFlag),
              DatabaseNativeProvenance::NativeTarget::reviewFlag);
    EXPECT_EQ(DatabaseNativeProvenance::nativeTargetFrom(core::FieldTarget::logField), std::nullopt);
}

TEST_F(UserScalarsTest, ProvenanceKeepsTheNewestRecord) {
    using T = DatabaseNativeProvenance::NativeTarget;
    provenanceTable().recordNativeProvenance(T::notes, LogSource::ai, false, core::unixTime(100), a);
    provenanceTable().recordNativeProvenance(T::notes, LogSource::user, true, core::unixTime(90), a);
    EXPECT_EQ(provenanceTable().nativeProvenance(a).at("notes"), record(LogSource::ai, false, 100))
        << "older loses";
    provenanceTable().recordNativeProvenance(T::notes, LogSource::user, true, core::unixTime(100), a);
    EXPECT_EQ(provenanceTable().nativeProvenance(a).at("notes"), record(LogSource::user, true, 100))
        << "equal time replaces";
    provenanceTable().recordNativeProvenance(T::rating, LogSource::ai, true, core::unixTime(1.25), b);
    EXPECT_EQ(provenanceTable().nativeProvenance(b),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, true, 1.25)}}));
    EXPECT_TRUE(provenanceTable().nativeProvenance(core::AssetID("/media/none.mov")).empty());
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
    EXPECT_EQ(provenanceTable().nativeProvenance(a), expected);
}

TEST_F(UserScalarsTest, ApplyProvenanceWritesKnownTargetsEachOnItsOwn) {
    provenanceTable().applyNativeProvenance({{"rating", record(LogSource::ai, false, 10)},
                                             {"note", record(LogSource::ai, false, 10)},
                                             {"tags", record(LogSource::user, true, 11)}},
                                            a);
    EXPECT_EQ(provenanceTable().nativeProvenance(a),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, false, 10)},
                                                      {"tags", record(LogSource::user, true, 11)}}));

    // An older incoming record changes nothing; a failing entry does not stop the next one.
    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // "color_label", first in key order
    provenanceTable().applyNativeProvenance({{"color_label", record(LogSource::user, true, 20)},
                                             {"rating", record(LogSource::user, true, 9)},
                                             {"review_flag", record(LogSource::ai, true, 20)}},
                                            a);
    EXPECT_EQ(provenanceTable().nativeProvenance(a),
              (std::map<std::string, FieldProvenance>{{"rating", record(LogSource::ai, false, 10)},
                                                      {"review_flag", record(LogSource::ai, true, 20)},
                                                      {"tags", record(LogSource::user, true, 11)}}));
}

TEST_F(UserScalarsTest, ProvenanceFailuresAreReportedWhereTheyMatter) {
    provenanceTable().recordNativeProvenance(DatabaseNativeProvenance::NativeTarget::rating, LogSource::user,
                                             true, core::unixTime(3), a);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(provenanceTable().recordNativeProvenance(DatabaseNativeProvenance::NativeTarget::tags,
                                                          LogSource::user, true, core::unixTime(3), a),
                 DatabaseError);
    IndexReadHealth::shared().resetForTesting();
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_TRUE(provenanceTable().nativeProvenance(a).empty());
    EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{"nativeProvenance.forAsset"})
        << "a broken read must not look complete";
    IndexReadHealth::shared().resetForTesting();
    EXPECT_EQ(provenanceTable().nativeProvenance(a).size(), 1u);

    // Bookkeeping of an edit: a failed provenance row does not fail the notes.
    db->queueForcedStepErrorForTesting(0);            // the notes update
    db->queueForcedStepErrorForTesting(0);            // the clip stamp
    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // the provenance row
    nativeFields().setNotes("kept", LogSource::user, true, a);
    EXPECT_EQ(userScalars().notes(a), "kept");
    EXPECT_EQ(provenanceTable().nativeProvenance(a).count("notes"), 0u);
}

TEST_F(UserScalarsTest, ClosedIndexWritesNothingAndReadsEmpty) {
    db->close();
    userScalars().setTitle("t", a);
    userScalars().deleteTags(TagSource::user, a);
    userScalars().touchMetadata(a);
    userScalars().stampNativeScalarClock("tags", 1, a);
    provenanceTable().recordNativeProvenance(DatabaseNativeProvenance::NativeTarget::tags, LogSource::user,
                                             true, core::unixTime(1), a);
    provenanceTable().applyNativeProvenance({{"tags", record(LogSource::user, true, 1)}}, a);
    EXPECT_EQ(userScalars().title(a), std::nullopt);
    EXPECT_EQ(userScalars().rating(a), std::nullopt);
    EXPECT_EQ(userScalars().reframe(a), std::nullopt);
    EXPECT_TRUE(userScalars().allReframes().empty());
    EXPECT_TRUE(userScalars().assetIDsWithUserAnnotations().empty());
    EXPECT_EQ(userScalars().metadataUpdatedAt(a), 0);
    EXPECT_TRUE(provenanceTable().nativeProvenance(a).empty());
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
