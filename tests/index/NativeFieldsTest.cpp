#include "index/LogFieldTestSupport.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <functional>

namespace quillon::index {
namespace {

using sidecar::LogSource;
using Names = std::vector<std::string>;

class NativeFieldsTest : public testing::LogFieldFixture {
protected:
    std::vector<std::pair<std::string, std::string>> tagRows(const core::AssetID& id) {
        return testing::withConnection(*db, [&](sqlite3* c) {
            Statement s(c, "SELECT tag, source FROM tags WHERE asset_id = ? ORDER BY tag, source");
            s.bindText(1, id.rawValue());
            std::vector<std::pair<std::string, std::string>> out;
            while (s.step())
                out.emplace_back(s.text(0), s.text(1));
            return out;
        });
    }
    struct Provenance {
        std::string source;
        std::int64_t confirmed;
        double at;
        bool operator==(const Provenance&) const = default;
    };
    std::optional<Provenance> provenance(std::string_view target) {
        return testing::withConnection(*db, [&](sqlite3* c) -> std::optional<Provenance> {
            Statement s(c, "SELECT source, confirmed, updated_at FROM native_provenance WHERE asset_id = ? "
                           "AND target = ?");
            s.bindText(1, a.rawValue());
            s.bindText(2, target);
            if (!s.step()) return std::nullopt;
            return Provenance{s.text(0), s.int64(1), s.real(2)};
        });
    }
};

TEST_F(NativeFieldsTest, AppendTagsKeysRowsByExactTextAndSource) {
    setClock(2000);
    nativeFields().appendTags({}, a, TagSource::user);
    EXPECT_EQ(stamp(a), 2000) << "an empty append still stamps the clip";
    EXPECT_TRUE(tagRows(a).empty());

    const std::string longTag(100000, 't');
    nativeFields().appendTags({"beach", "", "Beach", "\xF0\x9F\x8C\x8A", longTag}, a, TagSource::user);
    nativeFields().appendTags({"beach"}, a, TagSource::user);
    nativeFields().appendTags({"beach"}, a, TagSource::ai);
    const std::vector<std::pair<std::string, std::string>> expected{{"Beach", "user"},
                                                                    {"beach", "ai"},
                                                                    {"beach", "user"},
                                                                    {longTag, "user"},
                                                                    {"\xF0\x9F\x8C\x8A", "user"}};
    EXPECT_EQ(tagRows(a), expected);
    EXPECT_EQ(nativeFields().tags(a, std::nullopt), (Names{"Beach", "beach", longTag, "\xF0\x9F\x8C\x8A"}));
    EXPECT_EQ(nativeFields().tags(a, TagSource::ai), Names{"beach"});

    // A tag for a clip the index does not hold fails on the clip reference, and the failure is reported.
    EXPECT_THROW(nativeFields().appendTags({"x"}, core::AssetID("/nowhere"), TagSource::user), DatabaseError);
}

TEST_F(NativeFieldsTest, RemoveTagIgnoresCaseWithinTheSource) {
    nativeFields().appendTags({"beach", "sea"}, a, TagSource::user);
    nativeFields().appendTags({"beach"}, a, TagSource::log);
    setClock(3000);
    nativeFields().removeTag("BEACH", a, TagSource::user);
    EXPECT_EQ(tagRows(a),
              (std::vector<std::pair<std::string, std::string>>{{"beach", "log"}, {"sea", "user"}}));
    EXPECT_EQ(stamp(a), 3000);
    nativeFields().removeTag("Beach", a);
    nativeFields().removeTag("nothing", a);
    EXPECT_EQ(tagRows(a), (std::vector<std::pair<std::string, std::string>>{{"sea", "user"}}));
}

TEST_F(NativeFieldsTest, ScalarSettersStampTheirClockAndProvenance) {
    struct Case {
        std::string column;
        std::function<void()> set;
        std::optional<std::string> stored; // the column as text
    };
    const std::vector<Case> cases{
        {"rating", [&] { nativeFields().setRating(std::nullopt, LogSource::ai, false, a); }, std::nullopt},
        {"rating", [&] { nativeFields().setRating(4, LogSource::user, true, a); }, "4"},
        {"review_flag", [&] { nativeFields().setReviewFlag(-1, LogSource::user, true, a); }, "-1"},
        {"color_label", [&] { nativeFields().setColorLabel("\xE7\xB4\x85", LogSource::ai, true, a); },
         "\xE7\xB4\x85"},
        {"color_label", [&] { nativeFields().setColorLabel(std::nullopt, LogSource::user, false, a); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        run("UPDATE assets SET " + c.column + "_clock = NULL");
        run("DELETE FROM native_provenance");
        setClock(clockSeconds + 1);
        c.set();
        EXPECT_EQ(text("SELECT CAST(" + c.column + " AS TEXT) FROM assets WHERE id = ?", {a.rawValue()}),
                  c.stored)
            << c.column;
        EXPECT_TRUE(real("SELECT " + c.column + "_clock FROM assets WHERE id = ?", {a.rawValue()}))
            << c.column;
        EXPECT_EQ(stamp(a), clockSeconds) << c.column;
        EXPECT_TRUE(provenance(c.column)) << c.column;
    }
}

TEST_F(NativeFieldsTest, NewerProvenanceIsNotOverwritten) {
    run("INSERT INTO native_provenance (asset_id, target, source, confirmed, updated_at) VALUES (?, "
        "'rating', "
        "'ai', 0, 4e9)",
        {a.rawValue()});
    nativeFields().setRating(3, LogSource::user, true, a);
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", a), 3);
    EXPECT_EQ(provenance("rating"), (Provenance{"ai", 0, 4e9}));
}

TEST_F(NativeFieldsTest, ReframeIsStoredAsSidecarJsonWithoutAClock) {
    sidecar::Reframe reframe;
    reframe.rotationDegrees = 90;
    reframe.mirrored = true;
    nativeFields().setReframe(reframe, a);
    const auto stored = DatabaseMetadata(*db).metadataText("reframe", a);
    ASSERT_TRUE(stored);
    EXPECT_EQ(nlohmann::json::parse(*stored).get<sidecar::Reframe>(), reframe);
    nativeFields().setReframe(std::nullopt, a);
    EXPECT_EQ(DatabaseMetadata(*db).metadataText("reframe", a), std::nullopt);
    for (const char* clock :
         {"rating_clock", "color_label_clock", "review_flag_clock", "notes_clock", "tags_clock"})
        EXPECT_FALSE(real(std::string("SELECT ") + clock + " FROM assets WHERE id = ?", {a.rawValue()}))
            << clock;
    EXPECT_FALSE(provenance("reframe"));
}

TEST_F(NativeFieldsTest, NotesAreTrimmedAndBlankNotesRemoved) {
    nativeFields().setNotes("  two lines\nhere \n", LogSource::user, true, a);
    EXPECT_EQ(DatabaseMetadata(*db).metadataText("notes", a), "two lines\nhere");
    nativeFields().setNotes("\n", LogSource::ai, false, a);
    EXPECT_EQ(DatabaseMetadata(*db).metadataText("notes", a), std::nullopt);
    EXPECT_EQ(provenance("notes")->source, "ai");
    EXPECT_TRUE(real("SELECT notes_clock FROM assets WHERE id = ?", {a.rawValue()}));
}

TEST_F(NativeFieldsTest, UserKeywordsReplaceOnlyUserTags) {
    nativeFields().appendTags({"old", "zeta"}, a, TagSource::user);
    nativeFields().appendTags({"foo"}, a, TagSource::log);
    nativeFields().setUserKeywords({" Foo", "foo", "FOO ", "",
                                    "Stra\xC3\x9F"
                                    "e",
                                    "STRASSE", "\xC3\x89t\xC3\xA9", "E\xCC\x81t\xC3\xA9"},
                                   LogSource::ai, false, a);
    EXPECT_EQ(nativeFields().tags(a, TagSource::user), (Names{"Foo",
                                                              "Stra\xC3\x9F"
                                                              "e",
                                                              "\xC3\x89t\xC3\xA9"}));
    EXPECT_EQ(nativeFields().tags(a, TagSource::log), Names{"foo"});
    EXPECT_EQ(provenance("tags")->source, "ai");

    // An empty list removes the keywords and stamps the tags clock, not the clip.
    run("UPDATE assets SET tags_clock = NULL");
    setClock(7000);
    const double before = stamp(a);
    nativeFields().setUserKeywords({}, LogSource::user, true, a);
    EXPECT_TRUE(nativeFields().tags(a, TagSource::user).empty());
    EXPECT_TRUE(real("SELECT tags_clock FROM assets WHERE id = ?", {a.rawValue()}));
    EXPECT_EQ(stamp(a), before);
    EXPECT_EQ(provenance("tags")->source, "user");
}

TEST_F(NativeFieldsTest, AFailedKeywordReplacementKeepsTheOldKeywords) {
    nativeFields().setUserKeywords({"keep", "these"}, LogSource::user, true, a);
    db->queueForcedStepErrorForTesting(0);            // the delete runs
    db->queueForcedStepErrorForTesting(SQLITE_IOERR); // the first insert fails
    EXPECT_THROW(nativeFields().setUserKeywords({"new"}, LogSource::user, true, a), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(nativeFields().tags(a, TagSource::user), (Names{"keep", "these"}));
}

TEST_F(NativeFieldsTest, ClosedIndex) {
    db->close();
    nativeFields().appendTags({"x"}, a, TagSource::user);
    nativeFields().removeTag("x", a);
    nativeFields().setRating(1, LogSource::user, true, a);
    nativeFields().setReframe(sidecar::Reframe{}, a);
    nativeFields().setNotes("n", LogSource::user, true, a);
    // A closed index is never read as "no tags".
    const std::vector<std::pair<std::string, std::function<void()>>> throwing{
        {"tags", [&] { nativeFields().tags(a, std::nullopt); }},
        {"setUserKeywords", [&] { nativeFields().setUserKeywords({"x"}, LogSource::user, true, a); }},
    };
    for (const auto& [what, call] : throwing) {
        try {
            call();
            ADD_FAILURE() << what << ": no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.message(), "db closed");
            EXPECT_EQ(error.sql(), what);
        }
    }
}

} // namespace
} // namespace quillon::index
