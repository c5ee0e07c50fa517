#include "core/suggestions/SuggestionComposer.h"

#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Designated initializers leave the other members at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quillon::core {
namespace {

using Strings = std::vector<std::string>;

FieldDef field(std::string key, FieldKind kind, Strings options = {}, bool allowNew = true) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key + " label";
    init.kind = kind;
    init.options = std::move(options);
    init.aiAllowNewValues = allowNew;
    return FieldDef(std::move(init));
}

LogSelectorProfile profileOf(std::vector<FieldDef> fields, std::vector<LookupTable> tables = {}) {
    std::int64_t order = 0;
    for (FieldDef& f : fields)
        f.order = order++;
    LogSelectorProfile::Init init;
    init.id = "test";
    init.name = "Test";
    init.fields = std::move(fields);
    init.lookupTables = std::move(tables);
    return LogSelectorProfile(std::move(init));
}

FieldSuggestion sug(const std::string& key, Strings values, double confidence, std::string source = "vlm",
                    std::optional<std::string> note = std::nullopt) {
    return FieldSuggestion{key,        key + " label",    std::move(values),
                           confidence, std::move(source), std::move(note)};
}

LookupTable roster(std::string id, std::vector<LookupTable::Row> rows, Strings detailColumns = {}) {
    LookupTable::Init init;
    init.id = std::move(id);
    init.name = init.id;
    init.codeColumn = "No";
    init.valueColumn = "Name";
    init.detailColumns = std::move(detailColumns);
    init.rows = std::move(rows);
    return LookupTable(std::move(init));
}

LogFieldDefinition fieldDefinition(const std::string& key, Strings options) {
    LogFieldDefinition s;
    s.key = key;
    s.label = key + " label";
    for (std::string& o : options)
        s.options.push_back(LogOptionDefinition{std::move(o), std::nullopt});
    return s;
}

std::string describe(const std::vector<FieldSuggestion>& fields) {
    std::string out;
    for (const FieldSuggestion& f : fields) {
        out += "\n  " + f.key + " [";
        for (const std::string& v : f.values)
            out += "'" + v + "' ";
        out += "] " + std::to_string(f.confidence) + " " + f.source + (f.note ? " note: " + *f.note : "");
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Folding, flag words and model fields

TEST(SuggestionComposer, FoldsValuesOntoOptions) {
    struct Case {
        const char* name;
        Strings values;
        Strings options;
        bool allowNew;
        Strings expected;
    };
    const std::vector<Case> cases{
        {"padded value finds its option", {"  Wide \n"}, {"wide"}, false, {"wide"}},
        {"option comes back as written", {"tight"}, {" Tight "}, false, {" Tight "}},
        {"no options: every value stands", {"Close"}, {}, false, {"Close"}},
        {"no options: deduplicated ignoring case", {"a", "A", "b"}, {}, false, {"a", "b"}},
        {"free word dropped without allowNew", {"x", "wide"}, {"wide"}, false, {"wide"}},
        {"free word kept as given with allowNew", {"x", "X"}, {"Y"}, true, {"x"}},
        {"free word kept untrimmed", {" x "}, {"Y"}, true, {" x "}},
        {"first of two equal options wins", {"WIDE"}, {"Wide", "wide"}, false, {"Wide"}},
        {"value and its option fold once",
         {"wide", "Wide", "tight"},
         {"wide", "tight"},
         false,
         {"wide", "tight"}},
        {"no options: blank values stand too", {"", "  ", "\n"}, {}, false, {"", "  ", "\n"}},
        {"blank value is a new word with allowNew", {" ", "Y"}, {"Y"}, true, {" ", "Y"}},
        {"blank value dropped without allowNew", {" ", "y"}, {"Y"}, false, {"Y"}},
        {"canonically equal spellings fold", {"Cafe\u0301"}, {"caf\u00E9"}, false, {"caf\u00E9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionComposer::foldToOptions(c.values, c.options, c.allowNew), c.expected) << c.name;
}

TEST(SuggestionComposer, ReadsFlagWords) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"good", "flagged"}, {" PICK\n", "flagged"}, {"Flag", "flagged"},         {"flagged", "flagged"},
        {"keep", "flagged"}, {"1", "flagged"},       {"TRUE", "flagged"},         {"yes", "flagged"},
        {"bad", "rejected"}, {"Reject", "rejected"}, {"rejected", "rejected"},    {" cut ", "rejected"},
        {"-1", "rejected"},  {"false", "rejected"},  {"No", "rejected"},          {"maybe", std::nullopt},
        {"", std::nullopt},  {"0", std::nullopt},    {"good take", std::nullopt},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(SuggestionComposer::flagWord(word), expected) << "'" << word << "'";
}

TEST(SuggestionComposer, ReadsModelFieldsByKind) {
    struct Case {
        const char* name;
        FieldDef def;
        Strings raw;
        std::optional<Strings> expected;
    };
    const std::vector<Case> cases{
        {"flag words, first only", field("f", FieldKind::flag), {"nope", "keep", "bad"}, Strings{"flagged"}},
        {"flag without a word", field("f", FieldKind::flag), {"maybe"}, std::nullopt},
        {"rating in range", field("r", FieldKind::rating), {"7", " 3 ", "4"}, Strings{"3"}},
        {"rating words dropped", field("r", FieldKind::rating), {"four"}, std::nullopt},
        {"toggle yes letter", field("t", FieldKind::toggle), {" Y "}, Strings{"true"}},
        {"toggle off", field("t", FieldKind::toggle), {"OFF"}, Strings{"false"}},
        {"toggle unknown word", field("t", FieldKind::toggle), {"maybe"}, std::nullopt},
        {"text without new values", field("n", FieldKind::text, {}, false), {"a note"}, std::nullopt},
        {"text with new values, trimmed",
         field("n", FieldKind::text),
         {"  a note\t", "b"},
         Strings{"a note"}},
        {"text keeps line breaks inside trim", field("n", FieldKind::text), {"\nx"}, Strings{"\nx"}},
        {"color with new values", field("c", FieldKind::color), {"red"}, Strings{"red"}},
        {"date without new values", field("d", FieldKind::date, {}, false), {"2024-01-01"}, std::nullopt},
        {"keywords closed without options",
         field("k", FieldKind::keywords, {}, false),
         {"rain"},
         std::nullopt},
        {"keywords closed onto options",
         field("k", FieldKind::keywords, {"rain", "snow"}, false),
         {"Snow", "fog", "RAIN"},
         Strings{"snow", "rain"}},
        {"keywords open, deduplicated", field("k", FieldKind::keywords), {"a", "A ", "b"}, Strings{"a", "b"}},
        {"multi select closed",
         field("m", FieldKind::multiSelect, {"A", "B"}, false),
         {"b", "c", "a"},
         Strings{"B", "A"}},
        {"select closed, no match", field("s", FieldKind::select, {"A"}, false), {"c"}, std::nullopt},
        {"select open keeps a new word",
         field("s", FieldKind::select, {"A"}, true),
         {"c", "a"},
         Strings{"c"}},
        {"number without new values", field("x", FieldKind::number, {}, false), {"3"}, std::nullopt},
        {"number normalised", field("x", FieldKind::number), {"abc", "3.50"}, Strings{"3.5"}},
        {"players by its own step", field("p", FieldKind::players), {"Jane"}, std::nullopt},
        {"subject by its own step", field("s", FieldKind::subject), {"Jane"}, std::nullopt},
        {"description by its own step", field("d", FieldKind::aiDescription), {"Text"}, std::nullopt},
        {"only blank values", field("n", FieldKind::text), {" ", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = SuggestionComposer::modelFieldSuggestion(c.def, c.raw);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.name << describe({*got});
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, sug(c.def.key, *c.expected, 0.5)) << c.name << describe({*got});
    }
}

TEST(SuggestionComposer, CaptureSpeedToggleIsTheSlomoToggleOnly) {
    EXPECT_TRUE(SuggestionComposer::captureSpeedToggle(profileOf({field("SloMo", FieldKind::toggle)})));
    EXPECT_FALSE(SuggestionComposer::captureSpeedToggle(profileOf({field("slomo", FieldKind::select)})));
    EXPECT_FALSE(SuggestionComposer::captureSpeedToggle(profileOf({field("speed", FieldKind::toggle)})));
}

// ---------------------------------------------------------------------------------------------
// Compose without a request: which field each piece of evidence fills

LogSelectorProfile sportsProfile() {
    return profileOf({
        field("players", FieldKind::players),
        field("flag", FieldKind::flag),
        field("flag2", FieldKind::flag),
        field("slomo", FieldKind::toggle),
        field("action", FieldKind::multiSelect, {"run", "pass"}, false),
        field("shot", FieldKind::select, {"wide", "tight"}, false),
        field("side", FieldKind::select, {"offense", "defense"}, false),
        field("team", FieldKind::select, {"Home", "Away"}, false),
        field("mood", FieldKind::select, {"calm", "tense"}, false),
        field("notes", FieldKind::aiDescription),
    });
}

SlowMotionVerdict slomo(bool is, double confidence) {
    return SlowMotionVerdict{is, confidence, "120 fps shot for 24 fps", 120.0};
}

TEST(SuggestionComposer, ComposesEachPathIntoItsField) {
    struct Case {
        const char* name;
        ClipEvidence evidence;
        std::vector<FieldSuggestion> expected;
    };
    const std::vector<Case> cases{
        {"empty evidence", {}, {}},
        {"players from the clip and the model, one per name, ocr",
         {.players = {"SMITH"}, .extraFields = {{"players", {"Smith", "Jones"}}}},
         {sug("players", {"SMITH", "Jones"}, 0.8, "ocr")}},
        {"players from the model only are vlm",
         {.extraFields = {{"players", {"Jones"}}}},
         {sug("players", {"Jones"}, 0.8, "vlm")}},
        {"bad take rejected with a note",
         {.good = false},
         {sug("flag", {"rejected"}, 0.65, "vlm", "model judged this a mistake / unusable take")}},
        {"good take flagged", {.good = true}, {sug("flag", {"flagged"}, 0.6)}},
        {"sure slow motion",
         {.slomo = slomo(true, 0.9)},
         {sug("slomo", {"true"}, 0.9, "ffmpeg", "120 fps shot for 24 fps")}},
        {"slow motion below the floor", {.slomo = slomo(true, 0.89)}, {}},
        {"not slow motion", {.slomo = slomo(false, 1.0)}, {}},
        {"slow motion of unknown confidence",
         {.slomo = slomo(true, std::numeric_limits<double>::quiet_NaN())},
         {}},
        {"actions folded onto the closed options",
         {.actions = {"Run", "kick", "PASS", "run"}},
         {sug("action", {"run", "pass"}, 0.55)}},
        {"shot, side and team folded, in that order",
         {.shot = " Wide ", .side = "Defense", .team = "away"},
         {sug("shot", {"wide"}, 0.5), sug("side", {"defense"}, 0.5), sug("team", {"Away"}, 0.6)}},
        {"an unfoldable shot lets the model's own shot values try",
         {.shot = "aerial", .extraFields = {{"shot", {"Tight"}}}},
         {sug("shot", {"tight"}, 0.5)}},
        {"a folded shot is not suggested again from the model's fields",
         {.shot = "wide", .extraFields = {{"shot", {"tight"}}}},
         {sug("shot", {"wide"}, 0.5)}},
        {"model field of a select takes the first folded value",
         {.extraFields = {{"mood", {"nervous", "Tense", "calm"}}}},
         {sug("mood", {"tense"}, 0.5)}},
        {"model values under no field are ignored", {.extraFields = {{"weather", {"rain"}}}}, {}},
        {"description from the first non-blank model value",
         {.rationale = "prose", .extraFields = {{"notes", {" \n", " Second take "}}}},
         {sug("notes", {"Second take"}, 0.5)}},
        {"description falls back to the rationale",
         {.rationale = "  A run up the middle.\n"},
         {sug("notes", {"A run up the middle."}, 0.5)}},
        {"blank rationale gives no description", {.rationale = " \n\t"}, {}},
        {"every path in palette order",
         {.players = {"Jones"},
          .actions = {"pass"},
          .shot = "tight",
          .side = "offense",
          .team = "Home",
          .good = true,
          .slomo = slomo(true, 0.95),
          .rationale = "Jones throws.",
          .extraFields = {{"mood", {"calm"}}}},
         {sug("players", {"Jones"}, 0.8, "ocr"), sug("flag", {"flagged"}, 0.6),
          sug("slomo", {"true"}, 0.95, "ffmpeg", "120 fps shot for 24 fps"), sug("action", {"pass"}, 0.55),
          sug("shot", {"tight"}, 0.5), sug("side", {"offense"}, 0.5), sug("team", {"Home"}, 0.6),
          sug("mood", {"calm"}, 0.5), sug("notes", {"Jones throws."}, 0.5)}},
    };
    const LogSelectorProfile profile = sportsProfile();
    for (const Case& c : cases) {
        const ClipSuggestion got =
            SuggestionComposer::compose(profile, c.evidence, std::nullopt, 0.0, std::nullopt);
        EXPECT_EQ(got.fields, c.expected) << c.name << describe(got.fields);
        EXPECT_EQ(got.hiddenByFloor, 0) << c.name;
    }
}

TEST(SuggestionComposer, FieldsFoundByKindAndKey) {
    struct Case {
        const char* name;
        std::vector<FieldDef> fields;
        ClipEvidence evidence;
        std::vector<FieldSuggestion> expected;
    };
    const std::vector<Case> cases{
        {"no players field: names go nowhere",
         {field("notes", FieldKind::text)},
         {.players = {"Jones"}, .extraFields = {{"players", {"Smith"}}}},
         {}},
        {"players found by kind, whatever the key",
         {field("who", FieldKind::players)},
         {.players = {"Jones"}},
         {sug("who", {"Jones"}, 0.8, "ocr")}},
        {"only the first flag field",
         {field("first", FieldKind::flag), field("second", FieldKind::flag)},
         {.good = true},
         {sug("first", {"flagged"}, 0.6)}},
        {"slomo of kind select gets nothing from the verdict",
         {field("slomo", FieldKind::select, {"true", "false"})},
         {.slomo = slomo(true, 0.99)},
         {}},
        {"key lookup by slug",
         {field("Shot", FieldKind::select, {"wide"}, false)},
         {.shot = "WIDE"},
         {FieldSuggestion{"shot", "Shot label", {"wide"}, 0.5, "vlm", std::nullopt}}},
        {"action phrase into a text action field",
         {field("action", FieldKind::text)},
         {.actionFragment = " breaks a tackle \n"},
         {sug("action", {"breaks a tackle"}, 0.5)}},
        {"actions fill a text action field first; the phrase does not replace them",
         {field("action", FieldKind::text)},
         {.actions = {"run", "jump"}, .actionFragment = "breaks a tackle"},
         {sug("action", {"run"}, 0.55)}},
        {"model's action values fill the text field before the phrase",
         {field("action", FieldKind::text)},
         {.actionFragment = "breaks a tackle", .extraFields = {{"action", {"scores"}}}},
         {sug("action", {"scores"}, 0.5)}},
        {"no phrase into an action field of another kind",
         {field("action", FieldKind::select)},
         {.actionFragment = "breaks a tackle"},
         {}},
        {"blank phrase", {field("action", FieldKind::text)}, {.actionFragment = " \n"}, {}},
        {"free words stay out of a closed field and a text field without new values",
         {field("action", FieldKind::select, {"run"}, false), field("notes", FieldKind::text, {}, false)},
         {.actions = {"fly"}, .extraFields = {{"notes", {"free"}}}},
         {}},
        {"a subject field needs a request",
         {field("subject", FieldKind::subject)},
         {.extraFields = {{"subject", {"Jane"}}}},
         {}},
    };
    for (const Case& c : cases) {
        const ClipSuggestion got =
            SuggestionComposer::compose(profileOf(c.fields), c.evidence, std::nullopt, 0.0, std::nullopt);
        EXPECT_EQ(got.fields, c.expected) << c.name << describe(got.fields);
    }
}

// ---------------------------------------------------------------------------------------------
// The floor

TEST(SuggestionComposer, FloorHidesAndCountsOnlyWhatItMay) {
    struct Case {
        const char* name;
        double minConfidence;
        bool shotSuggestable;
        Strings expectedKeys;
        std::int64_t hidden;
    };
    // Evidence fills: players 0.8, flag 0.65, action 0.55, shot 0.5, team 0.6, notes 0.5.
    const std::vector<Case> cases{
        {"no floor", 0.0, true, {"players", "flag", "action", "shot", "team", "notes"}, 0},
        {"equal to the floor stays", 0.65, true, {"players", "flag", "notes"}, 3},
        {"team 0.6 under 0.7 is hidden and counted", 0.7, true, {"players", "notes"}, 4},
        {"description survives any floor", 1.0, true, {"notes"}, 5},
        {"non-suggestable field dropped uncounted",
         0.0,
         false,
         {"players", "flag", "action", "team", "notes"},
         0},
        {"non-suggestable field never counted", 0.7, false, {"players", "notes"}, 3},
        {"unknown floor hides all it may", std::numeric_limits<double>::quiet_NaN(), true, {"notes"}, 5},
    };
    const ClipEvidence evidence{.players = {"Jones"},
                                .actions = {"run"},
                                .shot = "wide",
                                .team = "Home",
                                .good = false,
                                .rationale = "Jones runs."};
    for (const Case& c : cases) {
        LogSelectorProfile profile = sportsProfile();
        for (FieldDef& f : profile.fields)
            if (f.key == "shot") f.aiSuggestable = c.shotSuggestable;
        const ClipSuggestion got =
            SuggestionComposer::compose(profile, evidence, std::nullopt, c.minConfidence, std::nullopt);
        Strings keys;
        for (const FieldSuggestion& f : got.fields)
            keys.push_back(f.key);
        EXPECT_EQ(keys, c.expectedKeys) << c.name << describe(got.fields);
        EXPECT_EQ(got.hiddenByFloor, c.hidden) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// With a request: roster resolution, subjects, narrative names, possession, file name

LogSelectorProfile rosterProfile() {
    FieldDef players = field("players", FieldKind::players);
    players.lookupTableID = "roster";
    return profileOf({players, field("team", FieldKind::select, {"Home", "Away"}, false)},
                     {roster("roster",
                             {{{"No", "7"}, {"Name", "Jane Doe"}, {"team", "Away"}},
                              {{"No", "9"}, {"Name", "John Smith"}, {"team", "Home"}}},
                             {"team"})});
}

TEST(SuggestionComposer, ResolvesPlayersAgainstTheKnownNames) {
    struct Case {
        const char* name;
        bool withRoster;
        std::optional<LogSuggestRequest> request;
        Strings candidates;
        std::optional<Strings> expected;
    };
    LogSuggestRequest definitionOnly;
    definitionOnly.profileID = "test";
    definitionOnly.fields = {fieldDefinition("players", {"Ann Lee"})};
    LogSuggestRequest noDefinition;
    noDefinition.profileID = "test";

    const std::vector<Case> cases{
        {"roster set alone keeps known names as spelled",
         true,
         std::nullopt,
         {"jane doe", "Bob"},
         Strings{"jane doe"}},
        {"roster without a match drops everything", true, std::nullopt, {"Bob"}, std::nullopt},
        {"blank names are unknown to the roster",
         true,
         std::nullopt,
         {" ", "", "John Smith"},
         Strings{"John Smith"}},
        {"fieldDefinition resolves to the canonical name, once",
         true,
         LogSuggestRequest::fromProfile(rosterProfile()),
         {"jane doe", "JANE DOE ", "Bob", "John Smith"},
         Strings{"Jane Doe", "John Smith"}},
        {"fieldDefinition options alone make the known set",
         false,
         definitionOnly,
         {"ann lee", "Bob"},
         Strings{"Ann Lee"}},
        {"no roster and no fieldDefinition: every name stands",
         false,
         noDefinition,
         {"Bob", "bob", "Ann"},
         Strings{"Bob", "Ann"}},
    };
    for (const Case& c : cases) {
        LogSelectorProfile profile = rosterProfile();
        if (!c.withRoster) profile.fields.front().lookupTableID.reset();
        const ClipEvidence evidence{.players = c.candidates};
        const ClipSuggestion got =
            SuggestionComposer::compose(profile, evidence, std::nullopt, 0.0, c.request);
        if (!c.expected) {
            EXPECT_TRUE(got.fields.empty()) << c.name << describe(got.fields);
            continue;
        }
        ASSERT_EQ(got.fields.size(), 1u) << c.name << describe(got.fields);
        EXPECT_EQ(got.fields[0], sug("players", *c.expected, 0.8, "ocr")) << c.name;
    }
}

TEST(SuggestionComposer, RosterFromTheCodeLayerOfTheField) {
    LogSelectorProfile profile = rosterProfile();
    profile.fields.front().lookupTableID.reset();
    profile.codeLayers = {CodeLayer(ModifierLayer::shift, "players", "roster")};
    const ClipSuggestion got = SuggestionComposer::compose(
        profile, ClipEvidence{.players = {"John Smith", "Bob"}}, std::nullopt, 0.0, std::nullopt);
    EXPECT_EQ(got.fields, (std::vector<FieldSuggestion>{sug("players", {"John Smith"}, 0.8, "ocr")}))
        << describe(got.fields);
}

TEST(SuggestionComposer, SubjectsResolveThroughTheFieldDefinition) {
    FieldDef subject = field("subject", FieldKind::subject);
    subject.lookupTableID = "cast";
    const LogSelectorProfile profile = profileOf(
        {subject},
        {roster("cast", {{{"No", "1"}, {"Name", "Jane Doe"}}, {{"No", "2"}, {"Name", "Ann Lee"}}})});
    const std::optional<LogSuggestRequest> request = LogSuggestRequest::fromProfile(profile);
    LogSuggestRequest noOptions;
    noOptions.profileID = "test";
    noOptions.fields = {fieldDefinition("subject", {})};

    struct Case {
        const char* name;
        std::optional<LogSuggestRequest> request;
        Strings raw;
        std::vector<FieldSuggestion> expected;
    };
    const std::vector<Case> cases{
        {"names resolved, once, unknown dropped",
         request,
         {" jane doe ", "Nobody", "JANE DOE", "", "Ann Lee"},
         {sug("subject", {"Jane Doe", "Ann Lee"}, 0.5)}},
        {"nothing resolves", request, {"Nobody"}, {}},
        {"fieldDefinition without options", noOptions, {"Jane Doe"}, {}},
        {"no request", std::nullopt, {"Jane Doe"}, {}},
    };
    for (const Case& c : cases) {
        const ClipSuggestion got = SuggestionComposer::compose(
            profile, ClipEvidence{.extraFields = {{"subject", c.raw}}}, std::nullopt, 0.0, c.request);
        EXPECT_EQ(got.fields, c.expected) << c.name << describe(got.fields);
    }
}

TEST(SuggestionComposer, FloorNeverHidesNarrativeNames) {
    FieldDef players = field("players", FieldKind::players);
    players.lookupTableID = "roster";
    const LogSelectorProfile profile =
        profileOf({players}, {roster("roster", {{{"No", "7"}, {"Name", "Jane Dawson"}},
                                                {{"No", "9"}, {"Name", "Emeka Okafor"}}})});
    const ClipEvidence evidence{.rationale = "Jane Dawson breaks a tackle."};

    const ClipSuggestion got = SuggestionComposer::compose(profile, evidence, std::nullopt, 0.9,
                                                           LogSuggestRequest::fromProfile(profile));
    ASSERT_EQ(got.fields.size(), 1u) << describe(got.fields);
    EXPECT_EQ(got.fields[0].values, Strings{"Jane Dawson"});
    EXPECT_EQ(got.fields[0].source, "narrative");
    EXPECT_EQ(got.fields[0].confidence, 0.45);
    EXPECT_EQ(got.hiddenByFloor, 0);

    const ClipSuggestion withoutRequest =
        SuggestionComposer::compose(profile, evidence, std::nullopt, 0.0, std::nullopt);
    EXPECT_TRUE(withoutRequest.fields.empty()) << describe(withoutRequest.fields);
}

TEST(SuggestionComposer, PossessionCheckRunsOnWhatTheFloorKept) {
    const LogSelectorProfile profile = rosterProfile();
    const ClipEvidence evidence{.players = {"Jane Doe"}, .team = "Home"};

    // The players suggestion passes the floor at 0.8 and is lowered afterwards, so it is neither
    // hidden nor counted; the team suggestion (0.6) is hidden by the floor.
    const ClipSuggestion got = SuggestionComposer::compose(profile, evidence, std::nullopt, 0.7,
                                                           LogSuggestRequest::fromProfile(profile));
    ASSERT_EQ(got.fields.size(), 1u) << describe(got.fields);
    EXPECT_EQ(got.fields[0].key, "players");
    EXPECT_EQ(got.fields[0].confidence, SuggestionComposer::possessionSuspectConfidence);
    EXPECT_EQ(got.fields[0].note, std::string(SuggestionComposer::possessionMismatchMarker) +
                                      " — Jane Doe is rostered team=Away but this clip logged team=Home. "
                                      "Kept for review (interceptions/special teams are legitimate).");
    EXPECT_EQ(got.hiddenByFloor, 1);

    const ClipSuggestion unchecked =
        SuggestionComposer::compose(profile, evidence, std::nullopt, 0.7, std::nullopt);
    ASSERT_EQ(unchecked.fields.size(), 1u) << describe(unchecked.fields);
    EXPECT_EQ(unchecked.fields[0].confidence, 0.8);
    EXPECT_FALSE(unchecked.fields[0].note);
}

TEST(SuggestionComposer, FileNameFromTheEvidenceAndExtension) {
    const LogSelectorProfile profile = sportsProfile();
    EXPECT_EQ(
        SuggestionComposer::compose(profile, {}, std::string("mov"), 0.0, std::nullopt).suggestedFilename,
        "Untitled.mov");
    const ClipEvidence evidence{.players = {"Jones"}, .actions = {"run"}};
    EXPECT_EQ(
        SuggestionComposer::compose(profile, evidence, std::nullopt, 1.0, std::nullopt).suggestedFilename,
        "Jones run");
}

// ---------------------------------------------------------------------------------------------
// Possession check

constexpr const char* kKeptForReview = ". Kept for review (interceptions/special teams are legitimate).";

std::string mismatchNote(const std::string& lines) {
    return std::string(SuggestionComposer::possessionMismatchMarker) + " \u2014 " + lines + kKeptForReview;
}

LogSelectorProfile possessionProfile(bool teamOptions = true) {
    return profileOf({field("players", FieldKind::players), field("subject", FieldKind::subject),
                      field("team", FieldKind::select, teamOptions ? Strings{"Home", "Away"} : Strings{}),
                      field("side", FieldKind::select, {"offense", "defense"}),
                      field("action", FieldKind::select, {"run"})});
}

LogSuggestRequest possessionRequest() {
    LogFieldDefinition players = fieldDefinition("players", {});
    players.rowDetails = {
        {"Jane Doe", "No=7 \u00B7 team=Away \u00B7 side=defense"},
        {"John Smith", "team=Home \u00B7 side=offense"},
        {"Ann Lee", "team=Home \u00B7 team=Away"},
        {"Bo Marr", "team= \u00B7 side=defense"},
        {"Cy Dunn", "team=Visitors"},
        {"Di Vo", " Team = Away \u00B7 =Home \u00B7 side"},
        {"Ed Fox", ""},
    };
    LogFieldDefinition subject = fieldDefinition("subject", {});
    subject.rowDetails = {{"Jane Doe", "team=Away"}};
    LogFieldDefinition team = fieldDefinition("team", {});
    LogFieldDefinition action = fieldDefinition("action", {"run"});
    action.rowDetails = {{"Jane Doe", "team=Away"}};
    LogSuggestRequest request;
    request.profileID = "test";
    request.fields = {players, subject, team, fieldDefinition("side", {}), action};
    return request;
}

TEST(SuggestionComposerPossession, LowersSuggestionsThatContradictTheLoggedPossession) {
    struct Case {
        const char* name;
        std::vector<FieldSuggestion> in;
        std::optional<std::string> team;
        std::optional<std::string> side;
        std::vector<FieldSuggestion> expected;
    };
    const std::string janeTeam = "Jane Doe is rostered team=Away but this clip logged team=Home";
    const std::string janeSide = "Jane Doe is rostered side=defense but this clip logged side=offense";
    const std::vector<Case> cases{
        {"team and side lines, team first",
         {sug("players", {"Jane Doe"}, 0.8, "ocr")},
         "Home",
         "offense",
         {sug("players", {"Jane Doe"}, 0.35, "ocr", mismatchNote(janeTeam + "; " + janeSide))}},
        {"nothing logged",
         {sug("players", {"Jane Doe"}, 0.8)},
         std::nullopt,
         " \t",
         {sug("players", {"Jane Doe"}, 0.8)}},
        {"the logged team in another case is no contradiction",
         {sug("players", {"Jane Doe"}, 0.8)},
         "away",
         std::nullopt,
         {sug("players", {"Jane Doe"}, 0.8)}},
        {"padded logged team is trimmed",
         {sug("players", {"Jane Doe"}, 0.8)},
         " Home ",
         std::nullopt,
         {sug("players", {"Jane Doe"}, 0.35, "vlm", mismatchNote(janeTeam))}},
        {"a lower confidence stays",
         {sug("players", {"Jane Doe"}, 0.3)},
         "Home",
         std::nullopt,
         {sug("players", {"Jane Doe"}, 0.3, "vlm", mismatchNote(janeTeam))}},
        {"only the offending values give lines, written as suggested",
         {sug("players", {"John Smith", " jane DOE ", "Nobody", "Ed Fox"}, 0.8)},
         "Home",
         std::nullopt,
         {sug("players", {"John Smith", " jane DOE ", "Nobody", "Ed Fox"}, 0.35, "vlm",
              mismatchNote(" jane DOE  is rostered team=Away but this clip logged team=Home"))}},
        {"the first team pair counts",
         {sug("players", {"Ann Lee"}, 0.8)},
         "Away",
         std::nullopt,
         {sug("players", {"Ann Lee"}, 0.35, "vlm",
              mismatchNote("Ann Lee is rostered team=Home but this clip logged team=Away"))}},
        {"an empty team pair is ignored",
         {sug("players", {"Bo Marr"}, 0.8)},
         "Home",
         "offense",
         {sug("players", {"Bo Marr"}, 0.35, "vlm",
              mismatchNote("Bo Marr is rostered side=defense but this clip logged side=offense"))}},
        {"pair names are trimmed and lower-cased; broken pairs ignored",
         {sug("players", {"Di Vo"}, 0.8)},
         "Home",
         "offense",
         {sug("players", {"Di Vo"}, 0.35, "vlm",
              mismatchNote("Di Vo is rostered team=Away but this clip logged team=Home"))}},
        {"a label outside the vocabulary is no contradiction",
         {sug("players", {"Cy Dunn"}, 0.8)},
         "Home",
         std::nullopt,
         {sug("players", {"Cy Dunn"}, 0.8)}},
        {"a subject keeps its old note after the new text",
         {sug("subject", {"Jane Doe"}, 0.5, "narrative", "old note")},
         "Home",
         std::nullopt,
         {sug("subject", {"Jane Doe"}, 0.35, "narrative", mismatchNote(janeTeam) + " old note")}},
        {"other kinds are never changed",
         {sug("team", {"Jane Doe"}, 0.6), sug("action", {"Jane Doe"}, 0.55)},
         "Home",
         "offense",
         {sug("team", {"Jane Doe"}, 0.6), sug("action", {"Jane Doe"}, 0.55)}},
        {"order and untouched suggestions kept",
         {sug("team", {"Home"}, 0.6), sug("players", {"Jane Doe"}, 0.8), sug("subject", {"Ed Fox"}, 0.5)},
         "Home",
         std::nullopt,
         {sug("team", {"Home"}, 0.6), sug("players", {"Jane Doe"}, 0.35, "vlm", mismatchNote(janeTeam)),
          sug("subject", {"Ed Fox"}, 0.5)}},
    };
    const LogSelectorProfile profile = possessionProfile();
    const LogSuggestRequest request = possessionRequest();
    for (const Case& c : cases) {
        const ClipEvidence evidence{.side = c.side, .team = c.team};
        const auto got = SuggestionComposer::possessionChecked(c.in, profile, evidence, request);
        EXPECT_EQ(got, c.expected) << c.name << describe(got);
    }
}

TEST(SuggestionComposerPossession, NeedsARequestAVocabularyAndRowDetails) {
    const std::vector<FieldSuggestion> in{sug("players", {"Jane Doe"}, 0.8)};
    const ClipEvidence homeTeam{.team = "Home"};
    const LogSuggestRequest request = possessionRequest();

    EXPECT_EQ(SuggestionComposer::possessionChecked(in, possessionProfile(), homeTeam, std::nullopt), in);
    // No team options in the profile nor in the request, and no side logged.
    EXPECT_EQ(SuggestionComposer::possessionChecked(in, possessionProfile(false), homeTeam, request), in);
    // The request field's options alone make a vocabulary.
    LogSuggestRequest withOptions = request;
    withOptions.fields[2] = fieldDefinition("team", {"HOME", "AWAY"});
    EXPECT_EQ(SuggestionComposer::possessionChecked(in, possessionProfile(false), homeTeam, withOptions)
                  .at(0)
                  .confidence,
              SuggestionComposer::possessionSuspectConfidence);
    // A players field without row details.
    LogSuggestRequest noDetails = request;
    noDetails.fields[0].rowDetails.clear();
    EXPECT_EQ(SuggestionComposer::possessionChecked(in, possessionProfile(), homeTeam, noDetails), in);
}

// ---------------------------------------------------------------------------------------------
// Suggested file name

TEST(SuggestionComposerFilename, BuildsTheNameFromTheEvidence) {
    FieldDef action = field("action", FieldKind::multiSelect);
    action.synonyms = {{"touchdown", {"td"}}, {"interception", {"Pick Six", "int"}}, {"run", {}}};
    FieldDef shot = field("shot", FieldKind::select);
    shot.synonyms = {{"wide", {"ws"}}};
    const LogSelectorProfile withSynonyms = profileOf({action, shot, field("side", FieldKind::select)});
    const LogSelectorProfile plain = profileOf({});

    struct Case {
        const char* name;
        const LogSelectorProfile* profile;
        ClipEvidence evidence;
        std::optional<std::string> ext;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"empty evidence with an extension", &plain, {}, "mov", "Untitled.mov"},
        {"empty evidence without one", &plain, {}, std::nullopt, "Untitled"},
        {"an empty extension adds no dot", &plain, {}, "", "Untitled"},
        {"highlights first, then players, then other actions",
         &plain,
         {.players = {"A. Smith", "B. Jones"}, .actions = {"pass", "touchdown"}},
         "mov",
         "touchdown A. Smith, B. Jones pass.mov"},
        {"short synonym upper-cased", &withSynonyms, {.actions = {"touchdown"}}, std::nullopt, "TD"},
        {"longer synonym as written", &withSynonyms, {.actions = {"interception"}}, std::nullopt, "Pick Six"},
        {"an empty synonym list leaves the value", &withSynonyms, {.actions = {"run"}}, std::nullopt, "run"},
        {"a capitalised highlight word is no highlight",
         &withSynonyms,
         {.players = {"Lee"}, .actions = {"Touchdown"}},
         std::nullopt,
         "Lee Touchdown"},
        {"hyphens become spaces",
         &plain,
         {.actions = {"two-point-conversion"}},
         std::nullopt,
         "two point conversion"},
        {"every highlight occurrence leads, none repeats later",
         &plain,
         {.actions = {"fumble", "run", "fumble"}},
         std::nullopt,
         "fumble fumble run"},
        {"passer after the players",
         &plain,
         {.players = {"Lee"}, .passer = "Vo"},
         std::nullopt,
         "Lee from Vo"},
        {"side then shot as tokens",
         &withSynonyms,
         {.shot = "wide", .side = "left-hash"},
         std::nullopt,
         "left hash WS"},
        {"good take", &plain, {.good = true}, std::nullopt, "GREAT"},
        {"bad take adds nothing", &plain, {.actions = {"run"}, .good = false}, std::nullopt, "run"},
        {"slow motion whatever its confidence",
         &plain,
         {.slomo = SlowMotionVerdict{true, 0.2, "r", std::nullopt}},
         std::nullopt,
         "SLOMO"},
        {"no slow motion",
         &plain,
         {.slomo = SlowMotionVerdict{false, 1, "r", 24.0}},
         std::nullopt,
         "Untitled"},
        {"keywords: double spaces once, blank ones dropped",
         &plain,
         {.keywords = {"a  b", "   ", "c   d", " e "}},
         std::nullopt,
         "a b c  d e"},
        {"all parts in order",
         &withSynonyms,
         {.players = {"Lee"},
          .passer = "Vo",
          .actions = {"run", "touchdown"},
          .shot = "wide",
          .side = "left",
          .good = true,
          .slomo = SlowMotionVerdict{true, 0.95, "r", 120.0},
          .keywords = {"rain"}},
         "mp4",
         "TD Lee from Vo run left WS GREAT SLOMO rain.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestionComposer::suggestedFilename(*c.profile, c.evidence, c.ext), c.expected) << c.name;
}

TEST(SuggestionComposerFilename, FitsTheByteBudgetWithItsExtension) {
    const LogSelectorProfile profile = profileOf({});
    const auto name = [&](std::vector<std::string> keywords, std::optional<std::string> ext) {
        return SuggestionComposer::suggestedFilename(profile, ClipEvidence{.keywords = std::move(keywords)},
                                                     ext);
    };
    const std::string longWord(300, 'x');
    EXPECT_EQ(name({longWord}, "mp4"), std::string(236, 'x') + ".mp4");
    EXPECT_EQ(name({longWord}, std::nullopt), std::string(240, 'x'));

    // Words of four letters: 47 of them and their spaces take 235 bytes; the cut falls after the
    // last whole word.
    const std::vector<std::string> words(60, "abcd");
    std::string expected;
    for (int i = 0; i < 47; ++i)
        expected += (i ? " " : "") + std::string("abcd");
    EXPECT_EQ(name(words, "mp4"), expected + ".mp4");

    // Two-byte characters are never split.
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\u00E9";
    EXPECT_EQ(name({accents}, "mov").size(), 236u + 4u);
    EXPECT_EQ(name({accents}, "mov"), accents.substr(0, 236) + ".mov");
    EXPECT_EQ(name({accents}, "mo"), accents.substr(0, 236) + ".mo");

    // An extension that leaves no room still gives a name.
    const std::string hugeExt(250, 'e');
    EXPECT_EQ(name({"clip"}, hugeExt), "Untitled." + hugeExt);
}

} // namespace
} // namespace quillon::core
