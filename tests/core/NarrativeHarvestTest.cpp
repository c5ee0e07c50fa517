#include "core/suggestions/NarrativeHarvest.h"

#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/suggestions/SuggestionComposer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Designated initializers leave the other members at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quillon::core {
namespace {

using Strings = std::vector<std::string>;

FieldDef field(std::string key, FieldKind kind) {
    FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key + " label";
    init.kind = kind;
    return FieldDef(std::move(init));
}

LogSelectorProfile profileOf(std::vector<FieldDef> fields) {
    LogSelectorProfile::Init init;
    init.id = "test";
    init.name = "Test";
    init.fields = std::move(fields);
    return LogSelectorProfile(std::move(init));
}

LogFieldDefinition fieldDefinition(const std::string& key, Strings options, LogSuggestRequest::CodeMap codeMap = {}) {
    LogFieldDefinition s;
    s.key = key;
    s.label = key + " label";
    for (std::string& o : options)
        s.options.push_back(LogOptionDefinition{std::move(o), std::nullopt});
    s.codeMap = std::move(codeMap);
    return s;
}

TEST(NarrativeHarvest, CorpusJoinsTheRationaleAndDescriptionValues) {
    const LogSelectorProfile profile =
        profileOf({field("notes", FieldKind::aiDescription), field("mood", FieldKind::text),
                   field("summary", FieldKind::aiDescription)});
    struct Case {
        const char* name;
        std::optional<std::string> rationale;
        std::map<std::string, Strings> extra;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"nothing", std::nullopt, {}, ""},
        {"blank rationale", " \n\t", {}, ""},
        {"rationale trimmed", "  Jane runs.\n", {}, "Jane runs."},
        {"description values in palette order, each line once",
         "Jane runs.",
         {{"summary", {"Second."}},
          {"notes", {" Jane runs. ", "", "First.\n", "First."}},
          {"mood", {"calm"}}},
         "Jane runs.\nFirst.\nSecond."},
        {"description values without a rationale", std::nullopt, {{"notes", {"Only."}}}, "Only."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NarrativeHarvest::corpus(c.rationale, profile, c.extra), c.expected) << c.name;
}

TEST(NarrativeHarvest, CandidatesAreOptionsThenCodeMapNamesOnce) {
    const LogFieldDefinition s = fieldDefinition("players", {" Jane Doe ", "jane doe", "", "Bo"},
                                     {{"7", {"Cy", "JANE DOE", " \t"}}, {"9", {"Di"}}});
    EXPECT_EQ(NarrativeHarvest::candidateNames(s), (Strings{"Jane Doe", "Bo", "Cy", "Di"}));
    EXPECT_TRUE(NarrativeHarvest::candidateNames(fieldDefinition("players", {})).empty());
}

TEST(NarrativeHarvest, WordsWindowsAndSurnames) {
    const std::vector<std::pair<std::string, Strings>> words{
        {"Smith, Jane", {"smith", "jane"}},
        {" (O'Neil),Jr.\n", {"o'neil", "jr"}},
        {"a,,b", {"a", "b"}},
        {"-- , ...", {}},
        {"\u00C9MILE Zo\u00EB", {"\u00E9mile", "zo\u00EB"}},
    };
    for (const auto& [text, expected] : words)
        EXPECT_EQ(NarrativeHarvest::words(text), expected) << text;

    const Strings tokens{"jane", "doe", "runs"};
    EXPECT_TRUE(NarrativeHarvest::window(tokens, {"jane", "doe"}));
    EXPECT_TRUE(NarrativeHarvest::window(tokens, {"runs"}));
    EXPECT_FALSE(NarrativeHarvest::window(tokens, {"jane", "runs"}));
    EXPECT_FALSE(NarrativeHarvest::window(tokens, {}));
    EXPECT_FALSE(NarrativeHarvest::window({"jane"}, {"jane", "doe"}));
    EXPECT_FALSE(NarrativeHarvest::window(tokens, {"Jane"}));

    const std::vector<std::pair<std::string, std::optional<std::string>>> surnames{
        {"Smith, Jane", "smith"}, {"Jane Doe", "doe"}, {"Mary Ann Smith-Lee", "smith-lee"},
        {"Okafor", "okafor"},     {"", std::nullopt},  {", Jane", std::nullopt},
    };
    for (const auto& [name, expected] : surnames)
        EXPECT_EQ(NarrativeHarvest::surname(name), expected) << name;
}

TEST(NarrativeHarvest, MatchesNamesByPhraseReversedPairOrUnsharedSurname) {
    struct Case {
        const char* name;
        std::string text;
        Strings candidates;
        Strings expected;
    };
    const std::vector<Case> cases{
        {"full name, not its namesake",
         "Jane Dawson breaks a tackle.",
         {"Jane Dawson", "John Dawson"},
         {"Jane Dawson"}},
        {"unshared surname", "Only Okafor made the tackle", {"Emeka Okafor"}, {"Emeka Okafor"}},
        {"shared surname", "Only Okafor made the tackle", {"Emeka Okafor", "Chidi Okafor"}, {}},
        {"short words count in a phrase", "then li na serves", {"Li Na"}, {"Li Na"}},
        {"reversed pair", "then Na, Li serves", {"Li Na"}, {"Li Na"}},
        {"three-letter surname alone never matches", "Lee scores", {"Tom Lee"}, {}},
        {"whole tokens only", "Johnsonville wins", {"Ann Johnson"}, {}},
        {"surname-first name by phrase and by surname",
         "Jane Smith and later (Okafor!)",
         {"Smith, Jane", "Okafor"},
         {"Smith, Jane", "Okafor"}},
        {"one-letter tokens are dropped", "a doe walks", {"A Doe"}, {}},
        {"three words, surname unshared", "smith passes to mary", {"Mary Ann Smith"}, {"Mary Ann Smith"}},
        {"each name once, first spelling, candidate order",
         "JANE DOE and Emeka Okafor",
         {"Emeka Okafor", "Jane Doe", "jane doe"},
         {"Emeka Okafor", "Jane Doe"}},
        {"empty text", "", {"Jane Doe"}, {}},
        {"no candidates", "Jane Doe", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NarrativeHarvest::nameMatches(c.text, c.candidates), c.expected) << c.name;
}

TEST(NarrativeHarvest, JerseyMentionsAndTheirNames) {
    const std::vector<std::pair<std::string, Strings>> cases{
        {"#7, No. 07 and number 12", {"7", "12"}},
        {"number 5 and #9", {"9", "5"}},
        {"NO.3 Number  4 no 6", {"3", "4"}},
        {"#1234 and number12", {}},
        {"#007", {"7"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NarrativeHarvest::jerseyMentions(text), expected) << text;

    const LogSuggestRequest::CodeMap codeMap{
        {"7", {"Ann Lee", "Bo Marr"}}, {"9", {"Cy Dunn"}}, {"12", {"cy dunn"}}, {"3", {}}, {"4", {"Di Vo"}}};
    EXPECT_EQ(NarrativeHarvest::resolveJerseys({"7", "9", "12", "3", "8", "4"}, codeMap),
              (Strings{"Cy Dunn", "Di Vo"}));
}

// ---------------------------------------------------------------------------------------------
// The harvest step of the composer

FieldSuggestion sug(const std::string& key, Strings values, double confidence, std::string source,
                    std::optional<std::string> note = std::nullopt) {
    return FieldSuggestion{key,        key + " label",    std::move(values),
                           confidence, std::move(source), std::move(note)};
}

constexpr const char* kNewNote =
    "Named in the model's own description but missing from the field \u2014 verify.";
constexpr const char* kExtended = ": named in the AI description (narrative harvest).";

TEST(NarrativeHarvest, HarvestAddsOrExtendsNameSuggestions) {
    const LogSelectorProfile profile =
        profileOf({field("players", FieldKind::players), field("subject", FieldKind::subject),
                   field("notes", FieldKind::aiDescription), field("crew", FieldKind::players)});
    LogSuggestRequest request;
    request.profileID = "test";
    request.fields = {
        fieldDefinition("players", {"Jane Dawson", "John Smith", "Emeka Okafor"}, {{"7", {"Bo Marr"}}}),
        fieldDefinition("subject", {"Ann Lee"})};

    struct Case {
        const char* name;
        std::vector<FieldSuggestion> before;
        ClipEvidence evidence;
        std::vector<FieldSuggestion> expected;
    };
    const std::vector<Case> cases{
        {"blank corpus", {}, {.rationale = " \n", .extraFields = {{"notes", {" "}}}}, {}},
        {"new suggestions with phrase and jersey names",
         {},
         {.rationale = "Jane Dawson hands off to #7.", .extraFields = {{"notes", {"Ann Lee watches."}}}},
         {sug("players", {"Jane Dawson", "Bo Marr"}, 0.45, "narrative", kNewNote),
          sug("subject", {"Ann Lee"}, 0.45, "narrative", kNewNote)}},
        {"an existing suggestion is extended, its confidence and source kept",
         {sug("players", {"John Smith"}, 0.8, "vlm")},
         {.rationale = "John Smith finds Jane Dawson and Emeka Okafor."},
         {sug("players", {"John Smith", "Jane Dawson", "Emeka Okafor"}, 0.8, "vlm",
              std::string("Jane Dawson, Emeka Okafor") + kExtended)}},
        {"an old note follows the new one",
         {sug("players", {"John Smith"}, 0.8, "vlm", "old note")},
         {.rationale = "Jane Dawson scores."},
         {sug("players", {"John Smith", "Jane Dawson"}, 0.8, "vlm",
              std::string("Jane Dawson") + kExtended + " old note")}},
        {"names the clip or the model already has are not offered",
         {sug("players", {"JOHN SMITH"}, 0.8, "ocr")},
         {.players = {"  jane dawson "},
          .rationale = "Jane Dawson, John Smith and Emeka Okafor.",
          .extraFields = {{"players", {"emeka okafor"}}}},
         {sug("players", {"JOHN SMITH"}, 0.8, "ocr")}},
        {"the clip's players do not count for a subject field",
         {},
         {.players = {"Ann Lee"}, .rationale = "Ann Lee smiles."},
         {sug("subject", {"Ann Lee"}, 0.45, "narrative", kNewNote)}},
    };
    for (const Case& c : cases) {
        std::vector<FieldSuggestion> suggestions = c.before;
        std::set<std::string> emitted;
        for (const FieldSuggestion& s : c.before)
            emitted.insert(s.key);
        std::set<std::string> expectedEmitted;
        for (const FieldSuggestion& s : c.expected)
            expectedEmitted.insert(s.key);
        SuggestionComposer::harvestNarrative(suggestions, emitted, profile, c.evidence, request);
        EXPECT_EQ(suggestions, c.expected) << c.name;
        EXPECT_EQ(emitted, expectedEmitted) << c.name;
    }

    // Without a request nothing is harvested.
    std::vector<FieldSuggestion> suggestions;
    std::set<std::string> emitted;
    SuggestionComposer::harvestNarrative(suggestions, emitted, profile,
                                         ClipEvidence{.rationale = "Jane Dawson runs."}, std::nullopt);
    EXPECT_TRUE(suggestions.empty());
    EXPECT_TRUE(emitted.empty());
}

} // namespace
} // namespace quillon::core
