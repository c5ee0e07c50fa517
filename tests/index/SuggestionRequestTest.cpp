#include "index/LogFieldTestSupport.h"

#include "core/palette/LookupResolver.h"
#include "core/subjects/Entity.h"
#include "index/db/IndexReadHealth.h"
#include "index/suggest/DatabaseSuggestLog.h"
#include "index/suggest/DatabaseSuggestRequest.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseRosters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

using core::FieldDef;
using core::FieldKind;
using core::LogOptionDefinition;
using Detail = std::optional<std::string>;

FieldDef field(std::string key, FieldKind kind, std::vector<std::string> options = {},
               std::optional<std::string> table = std::nullopt) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.kind = kind;
    init.options = std::move(options);
    init.lookupTableID = std::move(table);
    return FieldDef(std::move(init));
}

core::LookupTable rosterTable(std::string id, std::string rosterID) {
    core::LookupTable::Init init;
    init.id = std::move(id);
    init.name = "Squad";
    init.codeColumn = "No";
    init.valueColumn = "Name";
    init.rosterID = std::move(rosterID);
    return core::LookupTable(std::move(init));
}

core::LookupTable inlineTable(std::string id, std::vector<core::LookupTable::Row> rows) {
    core::LookupTable::Init init;
    init.id = std::move(id);
    init.name = "Sheet";
    init.codeColumn = "No";
    init.valueColumn = "Name";
    init.rows = std::move(rows);
    return core::LookupTable(std::move(init));
}

core::LogSelectorProfile profileOf(std::vector<FieldDef> fields, std::vector<core::LookupTable> tables = {}) {
    core::LogSelectorProfile::Init init;
    init.id = "p";
    init.name = "P";
    init.fields = std::move(fields);
    init.lookupTables = std::move(tables);
    return core::LogSelectorProfile(std::move(init));
}

core::Entity entity(std::string id, std::string kind, std::string name,
                    std::optional<std::int64_t> jersey = {}) {
    std::optional<core::JerseyBinding> binding;
    if (jersey) binding = core::JerseyBinding{*jersey, std::nullopt};
    return core::Entity(id, std::move(kind), std::move(name), {}, "", binding, false, {}, {});
}

core::LogFieldDefinition definitionOf(const core::LogSuggestRequest& request, const std::string& key) {
    const auto it = std::find_if(request.fields.begin(), request.fields.end(),
                                 [&](const core::LogFieldDefinition& s) { return s.key == key; });
    if (it == request.fields.end()) throw std::runtime_error("no fieldDefinition " + key);
    return *it;
}

bool recorded(const std::string& site) {
    const auto failures = IndexReadHealth::shared().recentFailures();
    return std::any_of(failures.begin(), failures.end(),
                       [&](const IndexReadFailure& f) { return f.site == site; });
}

class SuggestionRequestTest : public testing::LogFieldFixture {
protected:
    void SetUp() override {
        LogFieldFixture::SetUp();
        IndexReadHealth::shared().resetForTesting();
    }
    void makeRoster(const std::string& id, std::optional<std::string> team, std::optional<std::string> side,
                    const std::vector<DatabaseRosters::RosterEntry>& entries) {
        DatabaseRosters(*db).createRoster("Roster " + id, team, std::nullopt, std::nullopt, side, id,
                                          core::UnixTime{});
        DatabaseRosters(*db).replaceRosterEntries(entries, id, core::UnixTime{});
    }
    void ocrLine(const core::AssetID& clip, const std::string& text, int tier = 1, int frames = 1,
                 double confidence = 0.9) {
        run("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at, tier, engine) "
            "VALUES (?, 0, ?, " +
                std::to_string(confidence) + ", " + std::to_string(frames) + ", 5, " + std::to_string(tier) +
                ", 'e')",
            {clip.rawValue(), text});
    }
};

TEST_F(SuggestionRequestTest, ProfileWithoutPeopleFieldsIsTheBaseSchemaAndReadsNothing) {
    const auto profile = profileOf(
        {field("action", FieldKind::select, {"goal", "save", "miss"}), field("note", FieldKind::text)});
    DatabaseEntities(*db).upsertEntity(entity("e1", "person", "Keeper Nine", 9));
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_EQ(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {"Brief Name"}),
              core::LogSuggestRequest::fromProfile(profile));
    EXPECT_EQ(db->debugForcedStepErrorsForTesting(), std::vector<std::int32_t>{SQLITE_IOERR});
}

TEST_F(SuggestionRequestTest, SubjectFieldsOfferCastOfAllowedKindsThenBriefNames) {
    DatabaseEntities(*db).upsertEntity(entity("a1", "person", "Keeper Nine", 9));
    DatabaseEntities(*db).upsertEntity(
        entity("b2", "person", "keeper nine", 9)); // same name ignoring case: not offered
    DatabaseEntities(*db).upsertEntity(entity("c3", "item", "Ball"));
    DatabaseEntities(*db).upsertEntity(entity("d4", "person", ""));
    auto gone = entity("e5", "person", "Gone Player", 5);
    gone.deleted = true;
    DatabaseEntities(*db).upsertEntity(gone);
    const auto profile =
        profileOf({field("who", FieldKind::subject), field("people", FieldKind::subject, {"Person"}),
                   field("things", FieldKind::subject, {"item", ""})});

    const auto request = DatabaseSuggestRequest(*db).buildLogSuggestRequest(
        profile, std::nullopt, {"  Coach Ray\n", "KEEPER NINE", " ", "Ball"});

    const auto& who = definitionOf(request, "who");
    EXPECT_EQ(who.options, (std::vector<LogOptionDefinition>{
                               {"Keeper Nine", "person"}, {"Ball", "item"}, {"Coach Ray", "brief"}}));
    EXPECT_EQ(who.codeMap, (core::LogSuggestRequest::CodeMap{{"9", {"Keeper Nine"}}}));
    EXPECT_EQ(who.codeLabel, "jersey");

    const auto& people = definitionOf(request, "people");
    EXPECT_EQ(people.options, (std::vector<LogOptionDefinition>{
                                  {"Keeper Nine", "person"}, {"Coach Ray", "brief"}, {"Ball", "brief"}}));
    EXPECT_EQ(people.codeMap.count("9"), 1u);

    // Items only: no people, so no jersey codes and no code label.
    const auto& things = definitionOf(request, "things");
    EXPECT_EQ(things.options, (std::vector<LogOptionDefinition>{
                                  {"Ball", "item"}, {"Coach Ray", "brief"}, {"KEEPER NINE", "brief"}}));
    EXPECT_TRUE(things.codeMap.empty());
    EXPECT_FALSE(things.codeLabel);
}

TEST_F(SuggestionRequestTest, RosterBoundPlayersFieldGetsPlayersCodesDetailsAndCast) {
    makeRoster("r1", " Hawks ", std::nullopt,
               {{1, "Ann Keeper", "GK"}, {4, "Bo Back", std::nullopt}, {7, "", "MF"}, {14, "Bo Back", "DF"}});
    DatabaseEntities(*db).upsertEntity(entity("a1", "person", "Cy Wing", 0));
    DatabaseEntities(*db).upsertEntity(entity("a2", "person", "ann keeper", 3));
    DatabaseEntities(*db).upsertEntity(entity("a3", "person", "Di Nine", 9));
    DatabaseEntities(*db).upsertEntity(entity("a4", "item", "Cone"));
    const auto profile =
        profileOf({field("players", FieldKind::players, {}, "squad")}, {rosterTable("squad", "r1")});

    const auto& fieldDefinition =
        definitionOf(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), "players");

    EXPECT_EQ(
        fieldDefinition.options,
        (std::vector<LogOptionDefinition>{
            {"Ann Keeper", "GK"}, {"Bo Back", std::nullopt}, {"Cy Wing", std::nullopt}, {"Di Nine", "#9"}}));
    EXPECT_EQ(fieldDefinition.codeMap, (core::LogSuggestRequest::CodeMap{{"1", {"Ann Keeper"}},
                                                                   {"14", {"Bo Back"}},
                                                                   {"3", {"ann keeper"}},
                                                                   {"4", {"Bo Back"}},
                                                                   {"9", {"Di Nine"}}}));
    EXPECT_EQ(fieldDefinition.rowDetails,
              (std::map<std::string, std::string>{{"Ann Keeper", "pos=GK \u00B7 team=Hawks"},
                                                  {"Bo Back", "team=Hawks"}}));
    EXPECT_EQ(fieldDefinition.codeLabel, "jersey");

    const auto entries = DatabaseSuggestRequest(*db).lookupEntries(rosterTable("squad", "r1"));
    EXPECT_EQ(entries, (std::vector<core::LookupEntry>{{"Ann Keeper", "GK", {}, {"1"}},
                                                       {"Bo Back", std::nullopt, {}, {"4", "14"}}}));
}

TEST_F(SuggestionRequestTest, InlineTablePlayersKeepTheirRowsAndGainTheCast) {
    const auto table = inlineTable("sheet", {{{"No", "10"}, {"Name", "Keeper Ten"}}});
    DatabaseEntities(*db).upsertEntity(entity("a1", "person", "Wing Four", 4));
    const auto profile = profileOf({field("players", FieldKind::players, {}, "sheet")}, {table});

    const auto& fieldDefinition =
        definitionOf(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), "players");
    EXPECT_EQ(fieldDefinition.options,
              (std::vector<LogOptionDefinition>{{"Keeper Ten", std::nullopt}, {"Wing Four", "#4"}}));
    EXPECT_EQ(fieldDefinition.codeMap,
              (core::LogSuggestRequest::CodeMap{{"10", {"Keeper Ten"}}, {"4", {"Wing Four"}}}));
    EXPECT_EQ(DatabaseSuggestRequest(*db).lookupEntries(table), core::LookupResolver::entries(table));
}

TEST_F(SuggestionRequestTest, EmptyCastScopeStillOffersRosterAndBriefNames) {
    makeRoster("r1", std::nullopt, "home", {{2, "Eve Two", std::nullopt}});
    DatabaseEntities(*db).upsertEntity(entity("a1", "person", "Cast Member", 8));
    DatabaseEntities(*db).upsertEntity(entity("a2", "person", "Other Member", 6));
    const auto profile = profileOf(
        {field("who", FieldKind::subject, {}, "squad"), field("players", FieldKind::players, {}, "squad")},
        {rosterTable("squad", "r1")});

    const auto none =
        DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::set<std::string>{}, {"Brief Name"});
    EXPECT_EQ(definitionOf(none, "who").options,
              (std::vector<LogOptionDefinition>{{"Eve Two", std::nullopt}, {"Brief Name", "brief"}}));
    EXPECT_EQ(definitionOf(none, "players").options, (std::vector<LogOptionDefinition>{{"Eve Two", std::nullopt}}));
    EXPECT_EQ(definitionOf(none, "players").rowDetails.at("Eve Two"), "side=home");

    // Scope ids match the stored (lower-case) ids whatever their case.
    const auto some =
        DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::set<std::string>{"A1"}, {});
    EXPECT_EQ(definitionOf(some, "players").options,
              (std::vector<LogOptionDefinition>{{"Eve Two", std::nullopt}, {"Cast Member", "#8"}}));
}

TEST_F(SuggestionRequestTest, CachedRequestIsReusedUntilAnInputOrTheRosterGenerationChanges) {
    makeRoster("r1", "Hawks", std::nullopt, {{1, "Ann Keeper", "GK"}});
    const auto profile =
        profileOf({field("players", FieldKind::players, {}, "squad")}, {rosterTable("squad", "r1")});
    const auto first = DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {});

    // A hit steps no statement: the queued failure stays unused.
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_EQ(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), first);
    EXPECT_EQ(db->debugForcedStepErrorsForTesting().size(), 1u);

    // A changed input rebuilds; its failure is thrown and leaves the previous entry in place.
    EXPECT_THROW(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {"Someone"}),
                 DatabaseError);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_EQ(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), first);
    db->setDebugForcedStepErrorsForTesting({});

    // People writes bump the generation and invalidate the entry.
    DatabaseEntities(*db).upsertEntity(entity("a1", "person", "New Face", 12));
    const auto afterUpsert = DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {});
    EXPECT_EQ(definitionOf(afterUpsert, "players").options.back(), (LogOptionDefinition{"New Face", "#12"}));
    DatabaseRosters(*db).replaceRosterEntries({{1, "Ann Keeper", "GK"}, {2, "Bea Two", std::nullopt}}, "r1", core::UnixTime{});
    EXPECT_EQ(definitionOf(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), "players")
                  .options.at(1)
                  .value,
              "Bea Two");

    // A changed profile rebuilds too.
    auto renamed = profile;
    renamed.lookupTables.front().rosterID = "missing";
    EXPECT_EQ(definitionOf(DatabaseSuggestRequest(*db).buildLogSuggestRequest(renamed, std::nullopt, {}), "players")
                  .options,
              (std::vector<LogOptionDefinition>{{"New Face", "#12"}}));
}

TEST_F(SuggestionRequestTest, RosterReadDegradesButEntityAndEntryReadsThrow) {
    makeRoster("r1", "Hawks", std::nullopt, {{1, "Ann Keeper", "GK"}});
    const auto profile =
        profileOf({field("players", FieldKind::players, {}, "squad")}, {rosterTable("squad", "r1")});

    // Steps: entities (done), roster entries (row, done), then the roster row.
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, SQLITE_IOERR});
    const auto& fieldDefinition =
        definitionOf(DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {}), "players");
    EXPECT_EQ(fieldDefinition.rowDetails.at("Ann Keeper"), "pos=GK");
    EXPECT_TRUE(recorded("suggest.roster"));

    auto other = profile;
    other.id = "q";
    for (const std::vector<std::int32_t>& failing :
         {std::vector<std::int32_t>{SQLITE_IOERR}, std::vector<std::int32_t>{0, SQLITE_IOERR}}) {
        db->setDebugForcedStepErrorsForTesting(failing);
        EXPECT_THROW(DatabaseSuggestRequest(*db).buildLogSuggestRequest(other, std::nullopt, {}),
                     DatabaseError);
    }
    db->setDebugForcedStepErrorsForTesting({});
    db->close();
    EXPECT_THROW(DatabaseSuggestRequest(*db).buildLogSuggestRequest(other, std::nullopt, {}), DatabaseError);
    EXPECT_THROW(DatabaseSuggestRequest(*db).lookupEntries(rosterTable("squad", "r1")), DatabaseError);
}

TEST_F(SuggestionRequestTest, JerseyPairsComeOncePerNumberAndName) {
    makeRoster("r1", std::nullopt, std::nullopt,
               {{10, "Keeper Ten", std::nullopt}, {4, "Wing Four", std::nullopt}});
    const auto profile = profileOf({field("home", FieldKind::players, {}, "squad"),
                                    field("away", FieldKind::players, {}, "squad"),
                                    field("action", FieldKind::select, {"goal", "save", "miss"})},
                                   {rosterTable("squad", "r1")});
    ocrLine(a, "10 Keeper Ten");
    ocrLine(a, "10 Keeper Ten");
    ocrLine(a, "Wing Four 4");
    EXPECT_EQ(DatabaseSuggestRequest(*db).jerseyNamePairs(profile, a),
              (std::vector<DatabaseSuggestRequest::JerseyNamePair>{{10, "Keeper Ten"}, {4, "Wing Four"}}));
    EXPECT_TRUE(DatabaseSuggestRequest(*db).jerseyNamePairs(profile, b).empty());

    db->close();
    EXPECT_TRUE(DatabaseSuggestRequest(*db).jerseyNamePairs(profile, a).empty());
    EXPECT_TRUE(recorded("jerseyPairs.ocrText"));
}

TEST_F(SuggestionRequestTest, ScreenTextReadsTheBestTierInFrameOrder) {
    ocrLine(a, "low tier", 1, 50);
    ocrLine(a, "beta", 2, 3, 0.5);
    ocrLine(a, "alpha", 2, 3, 0.5);
    ocrLine(a, "most seen", 2, 9, 0.1);
    ocrLine(a, "sure", 2, 3, 0.9);
    std::vector<std::string> texts;
    for (const auto& row : DatabaseSuggestLog(*db).ocrText(a)) {
        texts.push_back(row.text);
        EXPECT_EQ(row.tier, core::ArtifactTier::cloudModel);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"most seen", "sure", "alpha", "beta"}));
    EXPECT_TRUE(DatabaseSuggestLog(*db).ocrText(b).empty());
}

TEST_F(SuggestionRequestTest, TextBundleJoinsTheClipsTextsOnePartPerLine) {
    EXPECT_EQ(DatabaseSuggestLog(*db).suggesterTextBundle(a), "");
    DatabaseUserScalars(*db).setTitle("  Match \t day ", a);
    DatabaseNativeFields(*db).setNotes("Second\n\nhalf", sidecar::LogSource::user, true, a);
    DatabaseNativeFields(*db).appendTags({"goal", "  "}, a, TagSource::user);
    run("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES "
        "(?1, 'en', 'm', 2000, 3000, 'and   scores'), (?1, 'en', 'm', 0, 1000, 'he shoots'), "
        "(?1, 'en', 'm', 1000, 2000, '   ')",
        {a.rawValue()});
    ocrLine(a, "HOME 1 - 0 AWAY", 1);
    ocrLine(b, "other clip", 1);
    EXPECT_EQ(DatabaseSuggestLog(*db).suggesterTextBundle(a),
              "Match day\nSecond half\ngoal\nhe shoots\nand scores\nHOME 1 - 0 AWAY");
    EXPECT_EQ(DatabaseSuggestLog(*db).transcriptSegments(a).front(),
              (TranscriptSegmentRow{0, 1000, "he shoots"}));

    db->setDebugForcedStepErrorsForTesting({0, 0, 0, 0, SQLITE_IOERR});
    EXPECT_THROW(DatabaseSuggestLog(*db).suggesterTextBundle(a), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    db->close();
    EXPECT_THROW(DatabaseSuggestLog(*db).suggesterTextBundle(a), DatabaseError);
    EXPECT_THROW(DatabaseSuggestLog(*db).ocrText(a), DatabaseError);
}

} // namespace
} // namespace quillon::index
