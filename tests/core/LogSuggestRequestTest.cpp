#include "core/suggestions/LogSuggestRequest.h"

#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/subjects/Entity.h"
#include "core/common/Json.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LookupResolver.h"
#include "core/palette/MVUAthleticsProfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

FieldDef field(std::string key, FieldKind kind, std::vector<std::string> options = {},
               std::optional<std::string> tableID = std::nullopt) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key;
    init.kind = kind;
    init.options = std::move(options);
    init.lookupTableID = std::move(tableID);
    return FieldDef(std::move(init));
}

LookupTable table(std::string id, std::vector<LookupTable::Row> rows, std::string codeColumn = "No",
                  std::optional<std::string> rosterID = std::nullopt) {
    LookupTable::Init init;
    init.id = std::move(id);
    init.name = init.id;
    init.codeColumn = std::move(codeColumn);
    init.valueColumn = "Name";
    init.rows = std::move(rows);
    init.rosterID = std::move(rosterID);
    return LookupTable(std::move(init));
}

LogSelectorProfile profile(std::vector<FieldDef> fields, std::vector<KeyBinding> bindings = {},
                           std::vector<LookupTable> tables = {}, std::vector<CodeLayer> codeLayers = {}) {
    LogSelectorProfile::Init init;
    init.id = "test-profile";
    init.name = "Test";
    init.fields = std::move(fields);
    init.bindings = std::move(bindings);
    init.lookupTables = std::move(tables);
    init.codeLayers = std::move(codeLayers);
    return LogSelectorProfile(std::move(init));
}

std::vector<std::string> values(const LogFieldDefinition& fieldDefinition) {
    std::vector<std::string> out;
    for (const auto& o : fieldDefinition.options)
        out.push_back(o.value);
    return out;
}

TEST(LogSuggestRequest, KeepsSuggestableFieldsInOrder) {
    FieldDef hidden = field("hidden", FieldKind::text);
    hidden.aiSuggestable = false;
    FieldDef first = field("Shot Size", FieldKind::select, {"WS"});
    first.order = 0;
    first.hint = "How tight";
    first.aiGuidance = "Only when visible";
    first.confirmRequired = true;
    first.synonyms = {{"WS", {"wide"}}};
    FieldDef second = field("note", FieldKind::text);
    second.order = 2;
    hidden.order = 1;
    const auto request = LogSuggestRequest::fromProfile(profile({second, hidden, first}));

    EXPECT_EQ(request.profileID, "test-profile");
    ASSERT_EQ(request.fields.size(), 2u);
    const LogFieldDefinition& shot = request.fields[0];
    EXPECT_EQ(shot.key, "shot-size");
    EXPECT_EQ(shot.kind, "select");
    EXPECT_EQ(shot.target, "log_field");
    EXPECT_FALSE(shot.multiValue);
    EXPECT_TRUE(shot.isClosed());
    EXPECT_EQ(shot.hint, "How tight");
    EXPECT_EQ(shot.aiGuidance, "Only when visible");
    EXPECT_TRUE(shot.confirmRequired);
    EXPECT_FALSE(shot.aiAllowNewValues);
    EXPECT_EQ(shot.synonyms, first.synonyms);
    EXPECT_EQ(request.fields[1].key, "note");
    EXPECT_EQ(request.fields[1].target, "note");
    EXPECT_FALSE(request.fields[1].isClosed());

    for (const char* key : {"Shot Size", "shot_size", "shot-size", "SHOT  SIZE"})
        EXPECT_EQ(request.field(key)->key, "shot-size") << key;
    EXPECT_FALSE(request.field("shot"));

    FieldDef onlyHidden = hidden;
    const auto empty = LogSuggestRequest::fromProfile(profile({onlyHidden}));
    EXPECT_EQ(empty.profileID, "test-profile");
    EXPECT_TRUE(empty.fields.empty());
}

TEST(LogSuggestRequest, OptionsByKind) {
    const std::vector<KeyBinding> bindings{
        KeyBinding(ModifierLayer::base, "c", BindingAction::stamp("shot", "Close")),
        KeyBinding(ModifierLayer::base, "r", BindingAction::stamp("rating", "9")),
        KeyBinding(ModifierLayer::base, "t", BindingAction::stamp("toggle", "maybe")),
        KeyBinding(ModifierLayer::base, "k", BindingAction::keyword("take", "good")),
        KeyBinding(ModifierLayer::base, "g",
                   std::vector{BindingAction::pick("take2", "Good"), BindingAction::stamp("take2", "GOOD"),
                               BindingAction::stamp("take2", ""), BindingAction::stamp("take2", "bad")}),
    };
    const auto request = LogSuggestRequest::fromProfile(profile(
        {field("shot", FieldKind::select, {"Wide", "wide", ""}), field("rating", FieldKind::rating),
         field("toggle", FieldKind::toggle), field("take", FieldKind::flag), field("take2", FieldKind::flag),
         field("tags", FieldKind::keywords), field("count", FieldKind::number)},
        bindings));
    EXPECT_EQ(values(*request.field("shot")), (std::vector<std::string>{"Wide", "Close"}));
    EXPECT_EQ(values(*request.field("rating")), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(values(*request.field("toggle")), (std::vector<std::string>{"true", "false"}));
    EXPECT_FALSE(request.field("take")->isClosed()); // a keyword binding adds nothing
    EXPECT_EQ(values(*request.field("take2")), (std::vector<std::string>{"Good", "bad"}));
    EXPECT_TRUE(request.field("tags")->options.empty());
    EXPECT_TRUE(request.field("tags")->multiValue);
    EXPECT_TRUE(request.field("count")->options.empty());
    for (const auto& fieldDefinition : request.fields)
        for (const auto& option : fieldDefinition.options)
            EXPECT_FALSE(option.detail) << fieldDefinition.key;
}

TEST(LogSuggestRequest, InlinesTheBoundTable) {
    LookupTable roster =
        table("roster", {
                            {{"No", " 12 "}, {"Name", "Alpha"}, {"Pos", "QB"}, {"Year", "2"}},
                            {{"No", "12"}, {"Name", "Beta"}, {"Pos", " "}},
                            {{"No", "12"}, {"Name", "Beta"}},
                            {{"No", "7"}, {"Name", "ALPHA"}},
                            {{"No", "8"}, {"Name", "  "}},
                            {{"Name", "Gamma"}, {"aux", "x"}, {"Aux", "y"}},
                        });
    roster.detailColumns = {"Pos", "Year"};
    roster.codeColumn = " Jersey ";
    for (auto& row : roster.rows)
        if (auto it = row.find("No"); it != row.end()) {
            row.emplace(" Jersey ", it->second);
            row.erase(it);
        }

    const auto request =
        LogSuggestRequest::fromProfile(profile({field("players", FieldKind::players)}, {}, {roster},
                                               {CodeLayer(ModifierLayer::shift, "players", "roster")}));
    const LogFieldDefinition& players = request.fields.at(0);
    EXPECT_EQ(players.options,
              (std::vector<LogOptionDefinition>{
                  {"Alpha", "QB \u00B7 2"}, {"Beta", std::nullopt}, {"Gamma", std::nullopt}}));
    EXPECT_EQ(players.codeMap, (LogSuggestRequest::CodeMap{{"12", {"Alpha", "Beta"}}, {"7", {"ALPHA"}}}));
    EXPECT_EQ(players.codeLabel, "Jersey");
    EXPECT_EQ(players.rowDetails,
              (std::map<std::string, std::string>{{"Alpha", "Pos=QB \u00B7 Year=2"}, {"Gamma", "Aux=y"}}));
    EXPECT_TRUE(players.multiValue);
}

TEST(LogSuggestRequest, RowDetailsLeaveOutCodeValueAndNameColumns) {
    LookupTable t =
        table("t", {{{"No", "7"}, {"Name", "Alpha"}, {"Pos", "QB"}, {"Year", "2"}, {"Last", "Z"}}});
    t.detailColumns = {"Pos"};
    t.nameColumns = {"LAST"};
    const auto details =
        LogSuggestRequest::inlineRowDetails(field("p", FieldKind::players, {}, "t"), profile({}, {}, {t}));
    EXPECT_EQ(details, (std::map<std::string, std::string>{{"Alpha", "Pos=QB \u00B7 Year=2"}}));
}

TEST(LogSuggestRequest, TableChoiceAndRosterBackedTables) {
    const LookupTable first = table("first", {{{"No", "1"}, {"Name", "One"}}});
    const LookupTable second = table("second", {{{"No", "2"}, {"Name", "Two"}}});
    const LookupTable backed = table("backed", {{{"No", "3"}, {"Name", "Three"}}}, "No", "roster-1");
    const std::vector<CodeLayer> layers{CodeLayer(ModifierLayer::option, "players", "first"),
                                        CodeLayer(ModifierLayer::shift, "players", "second")};

    const auto viaLayer = LogSuggestRequest::fromProfile(
        profile({field("players", FieldKind::players)}, {}, {first, second}, layers));
    EXPECT_EQ(values(viaLayer.fields[0]), (std::vector<std::string>{"One"}));

    const auto own = LogSuggestRequest::fromProfile(
        profile({field("players", FieldKind::players, {}, "second")}, {}, {first, second}, layers));
    EXPECT_EQ(values(own.fields[0]), (std::vector<std::string>{"Two"}));

    const auto rosterBacked = LogSuggestRequest::fromProfile(
        profile({field("players", FieldKind::players, {}, "backed")}, {}, {backed}));
    const LogFieldDefinition& fieldDefinition = rosterBacked.fields[0];
    EXPECT_TRUE(fieldDefinition.options.empty());
    EXPECT_TRUE(fieldDefinition.codeMap.empty());
    EXPECT_TRUE(fieldDefinition.rowDetails.empty());
    EXPECT_FALSE(fieldDefinition.codeLabel);

    const auto missing = LogSuggestRequest::fromProfile(
        profile({field("players", FieldKind::players, {}, "nope")}, {}, {first}));
    EXPECT_TRUE(missing.fields[0].options.empty());
    EXPECT_FALSE(missing.fields[0].codeLabel);

    const LookupTable blank = table("blank", {{{" ", "4"}, {"Name", "Four"}}}, "  ");
    const auto blankLabel = LogSuggestRequest::fromProfile(
        profile({field("players", FieldKind::players, {}, "blank")}, {}, {blank}));
    EXPECT_FALSE(blankLabel.fields[0].codeLabel);
    EXPECT_EQ(values(blankLabel.fields[0]), (std::vector<std::string>{"Four"}));
}

TEST(LogFieldDefinitionCanonical, MapsAnswersOntoValues) {
    LogFieldDefinition fieldDefinition;
    fieldDefinition.key = "players";
    fieldDefinition.options = {{"Alpha Omega", "QB"},
                         {"Beta Omega", std::nullopt},
                         {"Gamma Ray", std::nullopt},
                         {"alpha omega", std::nullopt},
                         {"", std::nullopt}};
    fieldDefinition.synonyms = {{"Gamma Ray", {"Sunny"}}};
    fieldDefinition.codeMap = {
        {"23", {"Beta Omega"}}, {"9", {"Alpha Omega", "Gamma Ray"}}, {"12", {"Alpha Omega"}}};
    fieldDefinition.codeLabel = "Shirt";

    struct Case {
        std::string surface;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"alpha omega", "Alpha Omega"},
        {"Alpha Omega QB", "Alpha Omega"}, // value and detail together
        {"sunny", "Gamma Ray"},
        {"shirt: 23", "Beta Omega"}, // the code label reads as a code
        {" SHIRT :23", "Beta Omega"},
        {"Kit: 23", std::nullopt}, // any other label: the whole text
        {"number: 23", "Beta Omega"},
        {"23", "Beta Omega"},
        {"9", std::nullopt},         // a code naming two values is ignored
        {"omega", std::nullopt},     // ambiguous
        {"Omaga 12", "Alpha Omega"}, // embedded jersey, surname agrees
        {"Zeta 12", std::nullopt},
        {"name: Beta", "Beta Omega"},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldDefinition.canonical(c.surface), c.expected) << c.surface;

    const std::vector<LookupEntry> entries = LookupResolver::entries(fieldDefinition);
    ASSERT_EQ(entries.size(), 3u); // "alpha omega" repeats the first; "" is skipped
    EXPECT_EQ(entries[0], (LookupEntry{"Alpha Omega", "QB", {"Alpha Omega QB"}, {"12"}}));
    EXPECT_EQ(entries[2].aliases, (std::vector<std::string>{"Sunny"}));
}

TEST(LogFieldDefinitionCanonical, DemoRosterFindsJerseyZeroByCodeOnly) {
    const auto request = LogSuggestRequest::fromProfile(DefaultLogSelectorProfiles::mvuAthletics());
    const auto players = request.field("players");
    ASSERT_TRUE(players);
    ASSERT_EQ(players->options.size(), 108u);
    EXPECT_EQ(players->codeLabel, "jersey");
    EXPECT_EQ(players->codeMap.at("0"), (std::vector<std::string>{"Gulliver Hazelbrook"}));
    EXPECT_EQ(players->codeMap.at("1").size(), 2u);
    EXPECT_EQ(players->rowDetails.at("Gulliver Hazelbrook"), "position=QB");

    EXPECT_EQ(players->canonical("jersey: 0"), "Gulliver Hazelbrook");
    EXPECT_EQ(players->canonical("gulliver hazelbrook"), "Gulliver Hazelbrook");
    EXPECT_EQ(players->canonical("Umberidge 12"), "Jericho Umberridge");
    EXPECT_FALSE(players->canonical("Hazelbrok 0")); // "0" never splits off a name
    EXPECT_FALSE(players->canonical("jersey: 1"));   // two players wear 1
}

Entity person(std::string name, std::optional<std::int64_t> number, std::string kind = "person",
              bool deleted = false) {
    std::optional<JerseyBinding> binding;
    if (number) binding = JerseyBinding{*number, std::nullopt};
    return Entity("id-" + name, std::move(kind), std::move(name), {}, "", binding, deleted, {}, {});
}

TEST(LogSuggestRequest, EntityCodeMapKeepsNumbersOfOnePerson) {
    const std::vector<Entity> people{
        person("Alpha", 7),
        person("Beta", 7),
        person("Gamma", 23),
        person("GAMMA", 23),
        person("Delta", 5, "item"),
        person("Eta", 9, "person", true),
        person("Theta", std::nullopt),
        person("Iota", 0),
        person("", 4),
        person("Kappa", -3),
    };
    EXPECT_EQ(LogSuggestRequest::entityCodeMap(people),
              (LogSuggestRequest::CodeMap{{"23", {"Gamma"}}, {"-3", {"Kappa"}}}));
}

TEST(LogSuggestRequest, UnionCodeMapIgnoresCaseOfNamesNotOfCodes) {
    LogSuggestRequest::CodeMap base{{"7", {"Alpha"}}, {"a", {"One"}}};
    LogSuggestRequest::CodeMap other{{"7", {"ALPHA", "Beta", "beta"}}, {"A", {"Two"}}, {"9", {}}};
    LogSuggestRequest::unionCodeMap(base, other);
    EXPECT_EQ(base, (LogSuggestRequest::CodeMap{
                        {"7", {"Alpha", "Beta"}}, {"a", {"One"}}, {"A", {"Two"}}, {"9", {}}}));
}

TEST(LogSuggestRequestJson, RoundTripsAndWritesOptionalKeysOnlyWhenSet) {
    const auto request = LogSuggestRequest::fromProfile(DefaultLogSelectorProfiles::mvuAthletics());
    const nlohmann::json j = request;
    EXPECT_EQ(j.get<LogSuggestRequest>(), request);
    const auto again = core::json::parse(core::json::encode(j));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get<LogSuggestRequest>(), request);

    LogFieldDefinition bare;
    bare.key = "k";
    const nlohmann::json written = bare;
    for (const char* key : {"hint", "codeLabel", "aiGuidance", "rowDetails"})
        EXPECT_FALSE(written.contains(key)) << key;
    for (const char* key : {"key", "label", "kind", "target", "multiValue", "options", "confirmRequired",
                            "synonyms", "codeMap", "aiAllowNewValues"})
        EXPECT_TRUE(written.contains(key)) << key;

    LogFieldDefinition only;
    only.key = "only";
    EXPECT_EQ(nlohmann::json::parse(R"({"key":"only"})").get<LogFieldDefinition>(), only);
    EXPECT_EQ(nlohmann::json::parse(R"({"value":"v"})").get<LogOptionDefinition>(),
              (LogOptionDefinition{"v", std::nullopt}));
}

TEST(LogSuggestRequestJson, RefusesMissingKeysAndWrongTypes) {
    const std::vector<std::string> badRequests{
        R"({"fields":[]})",
        R"({"profileID":"p"})",
        R"({"profileID":1,"fields":[]})",
        R"([])",
        R"({"profileID":"p","fields":[{"label":"no key"}]})",
        R"({"profileID":"p","fields":[{"key":"k","multiValue":"yes"}]})",
        R"({"profileID":"p","fields":[{"key":"k","options":[{"detail":"no value"}]}]})",
        R"({"profileID":"p","fields":[{"key":"k","codeMap":{"1":"Alpha"}}]})",
        R"({"profileID":"p","fields":[{"key":"k","rowDetails":{"A":3}}]})",
    };
    for (const std::string& text : badRequests)
        EXPECT_THROW(nlohmann::json::parse(text).get<LogSuggestRequest>(), std::exception) << text;
    EXPECT_NO_THROW(nlohmann::json::parse(R"({"profileID":"p","fields":[{"key":"k","hint":null}]})")
                        .get<LogSuggestRequest>());
}

} // namespace
} // namespace quillon::core
