#include "core/palette/DefaultLogSelectorProfiles.h"
#include "index/db/IndexReadHealth.h"
#include "index/LogFieldTestSupport.h"
#include "index/suggest/SuggestionWriteScope.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseFieldWrite.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/people/DatabaseEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace quillon::index {
namespace {

using core::FieldDef;
using core::FieldKind;
using core::FieldTarget;
using sidecar::LogSource;
using Names = std::vector<std::string>;
using namespace std::string_literals;

FieldDef field(std::string key, FieldKind kind, std::optional<FieldTarget> target = std::nullopt,
               bool mirror = false) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key;
    init.kind = kind;
    init.target = target;
    init.mirrorToTags = mirror;
    return FieldDef(std::move(init));
}

FieldWrite confirmed(FieldDef def, FieldValue value, LogSource source = LogSource::user) {
    return FieldWrite{std::move(def), std::move(value), source, true};
}
FieldWrite suggested(FieldDef def, FieldValue value) {
    return FieldWrite{std::move(def), std::move(value), LogSource::ai, false};
}

class FieldWriteTest : public testing::LogFieldFixture {
protected:
    bool apply(const FieldWrite& write, const std::optional<std::string>& project = std::nullopt,
               SubjectAutoLinkSink* sink = nullptr) {
        return fieldWrite().applyFieldWrite(write, a, project, std::string("palette"), sink);
    }
    Names mirror() { return nativeFields().tags(a, TagSource::log); }
};

// Every field of every built-in profile goes through the door: a person's value lands and reads back
// in its stored form, a suggestion lands only in log fields, and a clear removes the value.
TEST_F(FieldWriteTest, EveryBuiltInFieldKindAndTargetRoundTrips) {
    struct Case {
        FieldValue write;
        FieldValue read;
    };
    const std::map<std::pair<FieldTarget, FieldKind>, Case> table{
        {{FieldTarget::reviewFlag, FieldKind::flag},
         {FieldValue::scalar(" Flagged\n"), FieldValue::scalar("good")}},
        {{FieldTarget::rating, FieldKind::rating}, {FieldValue::scalar(" 4 "), FieldValue::scalar("4")}},
        {{FieldTarget::colorLabel, FieldKind::color},
         {FieldValue::scalar("Rouge \xF0\x9F\x94\xB4"), FieldValue::scalar("Rouge \xF0\x9F\x94\xB4")}},
        {{FieldTarget::note, FieldKind::text},
         {FieldValue::scalar("  Zo\xC3\xAB's note\n"), FieldValue::scalar("Zo\xC3\xAB's note")}},
        {{FieldTarget::tags, FieldKind::keywords},
         {FieldValue::list({"b", " \xC3\x84 ", "\xC3\xA4", ""}), FieldValue::list({"b", "\xC3\x84"})}},
        {{FieldTarget::logField, FieldKind::select}, {FieldValue::scalar("  CU "), FieldValue::scalar("CU")}},
        {{FieldTarget::logField, FieldKind::text}, {FieldValue::scalar(" x/y "), FieldValue::scalar("x/y")}},
        {{FieldTarget::logField, FieldKind::toggle}, {FieldValue::scalar("Yes"), FieldValue::scalar("true")}},
        {{FieldTarget::logField, FieldKind::number}, {FieldValue::scalar("1.50"), FieldValue::scalar("1.5")}},
        {{FieldTarget::logField, FieldKind::multiSelect},
         {FieldValue::list({"a/b", "\"q\"", "a/b"}), FieldValue::list({"a/b", "\"q\"", "a/b"})}},
        {{FieldTarget::logField, FieldKind::players},
         {FieldValue::list({" Ann Lee", "Ann Lee", ""}), FieldValue::list({"Ann Lee"})}},
        {{FieldTarget::logField, FieldKind::subject},
         {FieldValue::list({"Ball", "Net"}), FieldValue::list({"Ball", "Net"})}},
    };

    std::set<std::pair<FieldTarget, FieldKind>> seen;
    // The built-ins, and the stock fields of converted legacy bundles and of new profiles.
    auto profiles = core::DefaultLogSelectorProfiles::all();
    for (auto fields : {core::DefaultLogSelectorProfiles::legacyFields(),
                        core::DefaultLogSelectorProfiles::newProfileFields()}) {
        core::LogSelectorProfile::Init init;
        init.id = "stock-" + std::to_string(profiles.size());
        init.fields = std::move(fields);
        profiles.emplace_back(std::move(init));
    }
    for (const auto& profile : profiles) {
        for (const auto& def : profile.fields) {
            const std::string where = profile.id + "/" + def.key;
            const auto entry = table.find({def.target, def.kind});
            ASSERT_NE(entry, table.end()) << "no case for " << where;
            seen.insert(entry->first);
            const Case& c = entry->second;
            const bool native = def.target != FieldTarget::logField;
            const FieldValue empty =
                def.target == FieldTarget::tags ? FieldValue::list({}) : FieldValue::cleared();

            // A suggestion: refused by native targets, stored unconfirmed in log fields.
            run("DELETE FROM log_fields");
            EXPECT_EQ(apply(suggested(def, c.write)), !native) << where;
            EXPECT_EQ(fieldReads().confirmedFieldValues(profile, a).at(def.key), empty) << where;
            if (!native) {
                EXPECT_FALSE(fieldReads().fieldValue(def, a).isCleared()) << where;
            } else {
                EXPECT_EQ(fieldReads().fieldValue(def, a), empty) << where;
            }

            // A person's value, stamped with the index clock.
            setClock(clockSeconds + 10);
            EXPECT_TRUE(apply(confirmed(def, c.write))) << where;
            EXPECT_EQ(fieldReads().fieldValue(def, a), c.read) << where;
            EXPECT_EQ(fieldReads().confirmedFieldValues(profile, a).at(def.key), c.read) << where;
            EXPECT_EQ(stamp(a), clockSeconds) << where;
            if (def.mirrorToTags && core::isMultiValue(def.kind)) {
                std::set<std::string> tags;
                for (const auto& t : c.read.listForm())
                    if (!t.empty()) tags.insert(t);
                EXPECT_EQ(mirror(), Names(tags.begin(), tags.end())) << where;
            }

            // A clear removes it (and its mirror).
            EXPECT_TRUE(apply(confirmed(def, FieldValue::cleared()))) << where;
            EXPECT_EQ(fieldReads().fieldValue(def, a), empty) << where;
            if (def.mirrorToTags) {
                EXPECT_TRUE(mirror().empty()) << where;
            }
        }
    }
    for (const auto& entry : table)
        EXPECT_TRUE(seen.count(entry.first)) << "no built-in field is " << core::toString(entry.first.first)
                                             << "/" << core::toString(entry.first.second);
}

TEST_F(FieldWriteTest, ReviewFlagWords) {
    const FieldDef flag = field("flag", FieldKind::flag);
    struct Case {
        FieldValue value;
        std::optional<std::int64_t> stored; // after a write over the flag -1
        bool accepted;
    };
    const std::vector<Case> cases{
        {FieldValue::scalar(" Flagged \n"), 1, true},
        {FieldValue::scalar("PICK"), 1, true},
        {FieldValue::scalar("1"), 1, true},
        {FieldValue::list({"good", "bad"}), 1, true},
        {FieldValue::scalar("REJECT"), -1, true},
        {FieldValue::scalar("rejected"), -1, true},
        {FieldValue::scalar("none"), std::nullopt, true},
        {FieldValue::scalar(""), std::nullopt, true},
        {FieldValue::cleared(), std::nullopt, true},
        {FieldValue::list({}), std::nullopt, true},
        {FieldValue::scalar("maybe"), -1, false},
        {FieldValue::scalar("2"), -1, false},
    };
    for (const auto& c : cases) {
        nativeFields().setReviewFlag(-1, LogSource::user, true, a);
        EXPECT_EQ(apply(confirmed(flag, c.value)), c.accepted)
            << ::testing::PrintToString(c.value.listForm());
        EXPECT_EQ(DatabaseMetadata(*db).metadataInt("review_flag", a), c.stored)
            << ::testing::PrintToString(c.value.listForm());
    }
}

TEST_F(FieldWriteTest, RatingsOutsideZeroToFiveAreRefused) {
    const FieldDef rating = field("rating", FieldKind::rating);
    struct Case {
        FieldValue value;
        std::optional<std::int64_t> stored; // after a write over the rating 2
        bool accepted;
    };
    const std::vector<Case> cases{
        {FieldValue::scalar("3"), 3, true},      {FieldValue::scalar(" 0 "), 0, true},
        {FieldValue::list({"5", "1"}), 5, true}, {FieldValue::cleared(), std::nullopt, true},
        {FieldValue::scalar("7"), 2, false},     {FieldValue::scalar("-1"), 2, false},
        {FieldValue::scalar("2.5"), 2, false},   {FieldValue::scalar(""), 2, false},
        {FieldValue::list({}), 2, false},        {FieldValue::scalar("\xE2\x91\xA2"), 2, false},
    };
    for (const auto& c : cases) {
        nativeFields().setRating(2, LogSource::user, true, a);
        EXPECT_EQ(apply(confirmed(rating, c.value)), c.accepted)
            << ::testing::PrintToString(c.value.listForm());
        EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", a), c.stored)
            << ::testing::PrintToString(c.value.listForm());
    }
    // An unconfirmed rating never lands.
    EXPECT_FALSE(apply(suggested(rating, FieldValue::scalar("4"))));
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", a), 2);
}

TEST_F(FieldWriteTest, EmptyColourLabelRemovesTheLabel) {
    const FieldDef color = field("color", FieldKind::color);
    ASSERT_TRUE(apply(confirmed(color, FieldValue::scalar("blue"))));
    ASSERT_EQ(DatabaseMetadata(*db).metadataText("color_label", a), "blue");
    EXPECT_TRUE(apply(confirmed(color, FieldValue::scalar(""))));
    EXPECT_EQ(DatabaseMetadata(*db).metadataText("color_label", a), std::nullopt);
}

TEST_F(FieldWriteTest, ClosedIndexThrowsAfterTheGate) {
    db->close();
    // The gate answers first: an unconfirmed native value is not meant to land, open or not.
    EXPECT_FALSE(apply(suggested(field("rating", FieldKind::rating), FieldValue::scalar("3"))));
    for (const auto& write : {confirmed(field("rating", FieldKind::rating), FieldValue::scalar("3")),
                              suggested(field("shot", FieldKind::select), FieldValue::scalar("CU")),
                              confirmed(field("tags", FieldKind::multiSelect, FieldTarget::logField, true),
                                        FieldValue::list({"x"}))}) {
        try {
            apply(write);
            ADD_FAILURE() << "no error for " << write.def.key;
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), DatabaseError::Kind::execFailed);
            EXPECT_EQ(error.code(), -1);
            EXPECT_EQ(error.message(), "db closed");
            EXPECT_EQ(error.sql(), "applyFieldWrite");
        }
    }
}

TEST_F(FieldWriteTest, FailedRosterReadsDoNotStopAPeopleWrite) {
    IndexReadHealth::shared().resetForTesting();
    run("DROP TABLE roster_entries");
    const FieldDef players = field("players", FieldKind::players);
    EXPECT_TRUE(apply(confirmed(players, FieldValue::list({"23", "Bo"})), std::string("proj")));
    EXPECT_EQ(fieldReads().fieldValue(players, a), FieldValue::list({"23", "Bo"}));
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM subject_links WHERE confirmed = 1"), 2);
    std::set<std::string> sites;
    for (const auto& failure : IndexReadHealth::shared().recentFailures())
        sites.insert(failure.site);
    EXPECT_EQ(sites, (std::set<std::string>{"logResolve.rosterAthletes", "logResolve.mintRoster",
                                            "logResolve.jerseyBinding"}));
    IndexReadHealth::shared().resetForTesting();
}

TEST_F(FieldWriteTest, KeywordsLinkSubjectsOnlyWithAProject) {
    DatabaseEntities(*db).upsertEntity(core::Entity("e1", "person", "Ann Lee", {}, "", std::nullopt, false,
                                                    core::unixTime(1), core::unixTime(1)));
    const FieldDef keywords = field("keywords", FieldKind::keywords);
    SubjectAutoLinkSink sink;
    sink.linkedNames = {"earlier"};
    ASSERT_TRUE(apply(confirmed(keywords, FieldValue::list({"ann lee", "beach"})), std::nullopt, &sink));
    EXPECT_EQ(sink.linkedNames, Names{"earlier"});
    EXPECT_TRUE(DatabaseEntities(*db).subjectLinks("e1", std::nullopt, false).empty());

    ASSERT_TRUE(
        apply(confirmed(keywords, FieldValue::list({"ann lee", "beach"})), std::string("proj"), &sink));
    EXPECT_EQ(sink.linkedNames, (Names{"earlier", "Ann Lee"}));
    EXPECT_EQ(nativeFields().tags(a, TagSource::user), (Names{"ann lee", "beach"}));
}

TEST_F(FieldWriteTest, ClearsAndTheGuardAgainstSuggestions) {
    const FieldDef shot = field("shot", FieldKind::select);
    // An unconfirmed clear stores nothing, and the log-field write still answers true.
    EXPECT_TRUE(apply(suggested(shot, FieldValue::cleared())));
    EXPECT_TRUE(logFieldRows().logFields(a).empty());
    EXPECT_FALSE(fieldMeta(a, "shot"));

    // A confirmed clear leaves a tombstone that keeps later suggestions away.
    ASSERT_TRUE(apply(confirmed(shot, FieldValue::cleared())));
    const auto meta = fieldMeta(a, "shot");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->confirmed);
    setClock(5000);
    EXPECT_TRUE(apply(suggested(shot, FieldValue::scalar("CU")))) << "held back, still true";
    EXPECT_EQ(fieldReads().fieldValue(shot, a), FieldValue::cleared());
    // Held back, yet the clip's clock moves.
    EXPECT_EQ(stamp(a), 5000);
}

// A stored write announces the clip once its lock is released; a refused or held-back one announces
// nothing.
TEST_F(FieldWriteTest, StoredWritesAnnounceTheClipAndRefusedOnesNothing) {
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });
    const DatabaseChange logged{TableGroup::logging, {a}};
    const FieldDef rating = field("stars", FieldKind::rating, FieldTarget::rating);

    logFieldRows().setLogField("shot", "CU", LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_EQ(seen, std::vector<DatabaseChange>{logged});

    EXPECT_FALSE(apply(suggested(rating, FieldValue::scalar("4"))));
    EXPECT_FALSE(apply(confirmed(rating, FieldValue::scalar("seven"))));
    // The confirmed row holds both suggestions back.
    EXPECT_TRUE(apply(suggested(field("shot", FieldKind::select), FieldValue::scalar("WS"))));
    logFieldRows().setLogField("shot", "MS", LogSource::ai, 0.9, false, std::nullopt, a);
    EXPECT_EQ(seen.size(), 1u);

    ASSERT_TRUE(apply(confirmed(rating, FieldValue::scalar("4"))));
    EXPECT_EQ(seen, (std::vector<DatabaseChange>{logged, logged}));
}

TEST_F(FieldWriteTest, MirrorFollowsTheStoredListExactly) {
    const FieldDef moves = field("moves", FieldKind::multiSelect, FieldTarget::logField, true);
    struct Case {
        Names before; // mirror tags before the write
        Names write;
        Names after;
    };
    const std::vector<Case> cases{
        {{"A"}, {"a"}, {"a"}},
        {{"A"}, {"A", "B"}, {"A", "B"}},
        {{"A", "a"}, {"a"}, {"a"}},
        {{"A", "a"}, {"A"}, {"A"}},
        {{"x", "Y"}, {"y", "", "y"}, {"y"}},
        {{"\xC3\x84"}, {"\xC3\xA4"}, {"\xC3\xA4"}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        run("DELETE FROM tags");
        run("DELETE FROM log_fields");
        nativeFields().appendTags({"a"}, a, TagSource::user); // a keyword of the same text is never touched
        nativeFields().appendTags(c.before, a, TagSource::log);
        ASSERT_TRUE(apply(confirmed(moves, FieldValue::list(c.write))));
        Names expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(mirror(), expected)
            << ::testing::PrintToString(c.before) << " <- " << ::testing::PrintToString(c.write);
        EXPECT_EQ(nativeFields().tags(a, TagSource::user), Names{"a"});
    }
}

TEST_F(FieldWriteTest, HeldBackSuggestionLeavesTheMirror) {
    const FieldDef moves = field("moves", FieldKind::multiSelect, FieldTarget::logField, true);
    ASSERT_TRUE(apply(confirmed(moves, FieldValue::list({"x"}))));
    EXPECT_TRUE(apply(suggested(moves, FieldValue::list({"y", "z"})))) << "held back, still true";
    EXPECT_EQ(mirror(), Names{"x"});
    EXPECT_EQ(fieldReads().fieldValue(moves, a), FieldValue::list({"x"}));

    // Over no confirmed value the suggestion lands, and so does its mirror.
    const FieldDef other = field("other", FieldKind::multiSelect, FieldTarget::logField, true);
    EXPECT_TRUE(fieldWrite().applyFieldWrite(suggested(other, FieldValue::list({"q"})), b, std::nullopt,
                                             std::nullopt));
    EXPECT_EQ(nativeFields().tags(b, TagSource::log), Names{"q"});
}

TEST_F(FieldWriteTest, SingleValuedFieldsStoreTheirNormalisedText) {
    struct Case {
        FieldDef def;
        FieldValue write;
        FieldValue read;
    };
    const std::vector<Case> cases{
        // A text that normalises to nothing is stored as typed.
        {field("t", FieldKind::text, FieldTarget::logField), FieldValue::scalar("  "),
         FieldValue::scalar("  ")},
        {field("t", FieldKind::text, FieldTarget::logField), FieldValue::list({}), FieldValue::scalar("")},
        {field("n", FieldKind::number), FieldValue::scalar("abc"), FieldValue::scalar("abc")},
        {field("n", FieldKind::number), FieldValue::list({" 12.0 ", "3"}), FieldValue::scalar("12")},
        {field("g", FieldKind::toggle), FieldValue::scalar("OFF"), FieldValue::scalar("false")},
        {field("s", FieldKind::select, FieldTarget::logField, true),
         FieldValue::scalar("nul\0x"s.substr(0, 5)), FieldValue::scalar("nulx")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(apply(confirmed(c.def, c.write)));
        EXPECT_EQ(fieldReads().fieldValue(c.def, a), c.read) << c.def.key;
    }
    // Single-valued fields are never mirrored.
    EXPECT_TRUE(mirror().empty());
}

TEST_F(FieldWriteTest, ConfirmedPeopleValuesAreTheLinkedEntityNames) {
    const FieldDef people = field("players", FieldKind::players);
    run("INSERT INTO rosters (id, name, team, created_at, updated_at) VALUES ('r1', 'Roster', 'Owls', 0, 0)");
    run("INSERT INTO roster_entries (roster_id, number, name, position) VALUES ('r1', 23, 'Kim Park', "
        "'Wing')");
    ASSERT_TRUE(apply(confirmed(people, FieldValue::list({"23", "kim park"})), std::string("proj")));
    EXPECT_EQ(fieldReads().fieldValue(people, a), FieldValue::list({"Kim Park"}));
    const auto entities = DatabaseEntities(*db).entities(false);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].jerseyBinding, (core::JerseyBinding{23, "Owls"}));
    EXPECT_EQ(DatabaseEntities(*db).subjectLinks(entities[0].id, std::string("proj"), false).size(), 1u);

    // Blank texts link nothing and leave a tombstone.
    ASSERT_TRUE(apply(confirmed(people, FieldValue::list({" ", ""}))));
    EXPECT_EQ(fieldReads().fieldValue(people, a), FieldValue::cleared());
    EXPECT_TRUE(fieldMeta(a, "players"));

    // A suggestion is stored as suggested, without entities.
    ASSERT_TRUE(apply(suggested(field("crowd", FieldKind::players), FieldValue::list({"Nobody Yet"}))));
    EXPECT_EQ(DatabaseEntities(*db).entities(false).size(), 1u);
}

TEST(SuggestionWriteScope, SuggestionsStayOnTheirClip) {
    const core::AssetID origin{"/o"};
    const std::vector<core::AssetID> selection{core::AssetID("/x"), core::AssetID("/y")};
    EXPECT_EQ(SuggestionWriteScope::targets(LogSource::ai, origin, selection),
              std::vector<core::AssetID>{origin});
    EXPECT_EQ(SuggestionWriteScope::targets(LogSource::user, origin, selection), selection);
    EXPECT_TRUE(SuggestionWriteScope::mustStayOnOneClip(suggested(FieldDef(), FieldValue())));
    EXPECT_FALSE(SuggestionWriteScope::mustStayOnOneClip(confirmed(FieldDef(), FieldValue())));
}

} // namespace
} // namespace quillon::index
