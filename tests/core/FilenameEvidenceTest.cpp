#include "core/suggestions/FilenameEvidence.h"

#include "core/suggestions/FilenameStrategyLearner.h"
#include "core/suggestions/LogSuggestRequest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Synonyms = std::map<std::string, std::vector<std::string>>;

LogFieldDefinition field(std::string key, std::string kind, std::vector<std::string> options = {},
                   bool multiValue = false, Synonyms synonyms = {}) {
    LogFieldDefinition fieldDefinition;
    fieldDefinition.key = key;
    fieldDefinition.label = "Label " + key;
    fieldDefinition.kind = std::move(kind);
    fieldDefinition.multiValue = multiValue;
    for (auto& value : options)
        fieldDefinition.options.push_back({std::move(value), std::nullopt});
    fieldDefinition.synonyms = std::move(synonyms);
    return fieldDefinition;
}

LogSuggestRequest request(std::vector<LogFieldDefinition> fields) {
    return {"profile", std::move(fields)};
}

std::vector<FieldSuggestion> suggestStem(const std::string& stem, const LogFieldDefinition& fieldDefinition,
                                         std::vector<std::string> folders = {}) {
    return FilenameEvidence::suggest(stem, folders, request({fieldDefinition}));
}

// The single suggestion's values; empty when there is none.
std::vector<std::string> values(const std::vector<FieldSuggestion>& suggestions) {
    if (suggestions.empty()) return {};
    EXPECT_EQ(suggestions.size(), 1u);
    return suggestions.front().values;
}

std::string note(std::vector<std::string> matched) {
    std::string out = "\u201C";
    for (std::size_t i = 0; i < matched.size(); ++i)
        out += (i ? "\u201D, \u201C" : "") + matched[i];
    return out + "\u201D named in the filename/folders";
}

TEST(FilenameEvidenceTest, NormalizeKeepsLettersAndNumbersAsSpacedWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"INT_Goal-Broll 2", " int goal broll 2 "},
        {"", " "},
        {"_-. !", " "},
        {"__a__", " a "},
        {"Crème Brûlée", " crème brûlée "},
        {"Cre\u0300me", " cre\u0300me "}, // a combining mark stays with its letter
        {"ΑΘΗΝΑ_2024", " αθηνα 2024 "},
        {"½-time", " ½ time "},
        {"O'Neil’s", " o neil s "},
        {"a\nb\tc", " a b c "},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FilenameEvidence::normalize(input), expected) << input;
}

TEST(FilenameEvidenceTest, NormalizeStemCutsShortExtensionsAndTrailingNumbers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Day2/Clip_012.mov", "Clip"},
        {"clip.final.version", "clip.final.version"},
        {".hidden", ".hidden"},
        {"name.", "name"},
        {"shot.mov_002", "shot.mov"},
        {"take_3 .mov", "take_3"},
        {"  x  ", "x"},
        {"A001_BROLL_v2.mov", "A001_BROLL_v2"},
        {"clip.mp4_", "clip.mp4_"},
        {"clip_1_2", "clip_1"},
        {"clip.ÉTÉ", "clip"},
        {"clip.m-v", "clip.m-v"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FilenameStrategyLearner::normalizeStem(input), expected) << input;
}

TEST(FilenameEvidenceTest, HaystackKeepsTheTwoNearestFolders) {
    struct Case {
        std::string path;
        FilenameEvidence::Haystack expected;
    };
    const std::vector<Case> cases = {
        {"/Volumes/Card/Scene 12/Quell/A001_BROLL_v2.mov", {"A001_BROLL_v2", {"Scene 12", "Quell"}}},
        {"/Shoot/clip_012.mov", {"clip", {"Shoot"}}},
        {"/clip.mov", {"clip", {}}},
        {"clip.mov", {"clip", {}}},
        {"/a/b/", {"b", {"a"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilenameEvidence::haystack(c.path), c.expected) << c.path;
}

TEST(FilenameEvidenceTest, OptionsMatchWholeWordsOnly) {
    const LogFieldDefinition shot = field("shot", "select", {"Broll"});
    const std::vector<std::pair<std::string, bool>> cases = {
        {"A001_BROLL_v2", true}, {"A001_BROLLS", false}, {"A001BROLL", false},
        {"broll", true},         {"x-Broll.", true},     {"bro ll", false},
    };
    for (const auto& [stem, found] : cases)
        EXPECT_EQ(values(suggestStem(stem, shot)),
                  found ? std::vector<std::string>{"Broll"} : std::vector<std::string>{})
            << stem;

    const auto suggestions = suggestStem("A001_BROLL_v2", shot);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0],
              (FieldSuggestion{"shot", "Label shot", {"Broll"}, 0.7, "filename", note({"Broll"})}));
}

TEST(FilenameEvidenceTest, EmptyHaystackOrFarFoldersGiveNothing) {
    const LogSuggestRequest all = request({field("shot", "select", {"Broll", "Scene"}),
                                           field("broll", "toggle"), field("who", "players", {"Ada Quell"})});
    EXPECT_TRUE(FilenameEvidence::suggest("_-_", {"..", "!!"}, all).empty());
    EXPECT_TRUE(FilenameEvidence::suggest("", {}, all).empty());
    // Only the two nearest folders are read.
    EXPECT_TRUE(FilenameEvidence::suggest(std::filesystem::path("/Broll/x/y/001.mov"), all).empty());
    const LogSuggestRequest shot = request({all.fields[0]});
    EXPECT_EQ(values(FilenameEvidence::suggest(std::filesystem::path("/z/Broll/y/001.mov"), shot)),
              std::vector<std::string>{"Broll"});
    EXPECT_TRUE(FilenameEvidence::suggest("Broll", {}, request({})).empty());
}

TEST(FilenameEvidenceTest, ShortValuesAndSynonyms) {
    struct Case {
        const char* stem;
        std::vector<std::string> expected;
        std::string matched;
    };
    const LogFieldDefinition size =
        field("size", "select", {"EX", "Wide"}, false, Synonyms{{"EX", {"xw", "x"}}, {"Wide", {"WS"}}});
    const std::vector<Case> cases = {
        {"clip_EX_01", {}, ""},             // a two-letter value is not looked for itself
        {"clip_XW_01", {"EX"}, "xw"},       // but its two-letter synonym is
        {"clip_X_01", {}, ""},              // a one-letter synonym is not
        {"clip_ws_wide", {"Wide"}, "Wide"}, // the longer find of one value wins
    };
    for (const auto& c : cases) {
        const auto suggestions = suggestStem(c.stem, size);
        EXPECT_EQ(values(suggestions), c.expected) << c.stem;
        if (!suggestions.empty()) {
            EXPECT_EQ(suggestions[0].note, note({c.matched})) << c.stem;
        }
    }
}

TEST(FilenameEvidenceTest, SingleValueFieldPrefersStemThenLength) {
    struct Case {
        const char* name;
        std::string stem;
        std::vector<std::string> folders;
        std::vector<std::string> expected;
    };
    const LogFieldDefinition action = field("action", "select", {"Goal", "Touchdown", "Run", "Kick"});
    const std::vector<Case> cases = {
        {"stem beats a longer folder find", "Goal_01", {"Touchdown"}, {"Goal"}},
        {"longer stem find wins", "Goal_Touchdown", {}, {"Touchdown"}},
        {"equal length: earlier option", "Kick_Goal", {}, {"Goal"}},
        {"equal length in folders: earlier option", "001", {"Kick", "Goal"}, {"Goal"}},
        {"folders only", "001", {"Run"}, {"Run"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values(FilenameEvidence::suggest(c.stem, c.folders, request({action}))), c.expected)
            << c.name;
}

TEST(FilenameEvidenceTest, MultiValueFieldListsEachValueOnceWithItsBestFind) {
    const LogFieldDefinition kind =
        field("kind", "multi_select", {"Interview", "Broll", "Drone"}, true,
              Synonyms{{"Broll", {"B Roll", "cutaway"}}, {"Drone", {"Aerial footage"}}});
    const auto suggestions =
        FilenameEvidence::suggest("Cutaway_Interview", {"Broll", "Aerial Footage"}, request({kind}));
    ASSERT_EQ(suggestions.size(), 1u);
    // Broll is first found in the folders, then replaced by the stem find of its synonym.
    EXPECT_EQ(suggestions[0].values, (std::vector<std::string>{"Interview", "Broll", "Drone"}));
    EXPECT_EQ(suggestions[0].note, note({"Interview", "cutaway", "Aerial footage"}));

    // An equally long second find of a value in the same place changes nothing.
    const auto same = suggestStem("b_roll_broll", kind);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].values, std::vector<std::string>{"Broll"});
    EXPECT_EQ(same[0].note, note({"Broll"}));
}

TEST(FilenameEvidenceTest, ToggleMatchesKeyThenLabel) {
    LogFieldDefinition broll = field("broll", "toggle");
    broll.label = "B-Roll";
    const auto suggestions = suggestStem("Interview_B_Roll", broll);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0],
              (FieldSuggestion{"broll", "B-Roll", {"true"}, 0.7, "filename", note({"B-Roll"})}));

    EXPECT_EQ(suggestStem("x", broll, {"Day 1", "BROLL"}).at(0).note, note({"broll"}));
    EXPECT_TRUE(suggestStem("Interview_BRolls", broll).empty());

    LogFieldDefinition tiny = field("hd", "toggle");
    tiny.label = "H D";
    EXPECT_TRUE(suggestStem("clip_hd_h_d", tiny).empty());
    // A toggle needs no options; a list field without options is skipped.
    EXPECT_TRUE(suggestStem("notes_here", field("notes", "text")).empty());
    EXPECT_EQ(values(suggestStem("notes_here", field("notes", "text", {"Here"}))),
              std::vector<std::string>{"Here"});
}

TEST(FilenameEvidenceTest, LookupTriesLongerPhrasesFirstAndListsEachRowOnce) {
    const LogFieldDefinition who =
        field("who", "players", {"Dunn Marr Quell", "Quell Marr", "Marr Dunn", "Quell"}, true);
    const auto suggestions = suggestStem("Quell_Marr_Dunn", who, {"x", "Quell"});
    ASSERT_EQ(suggestions.size(), 1u);
    // The three words (any order), the first two, the last two, then single words; "marr" and "dunn"
    // alone are ambiguous and the folder "quell" repeats a row already found.
    EXPECT_EQ(suggestions[0].values,
              (std::vector<std::string>{"Dunn Marr Quell", "Quell Marr", "Marr Dunn", "Quell"}));
    EXPECT_EQ(suggestions[0].note, note({"quell marr dunn", "quell marr", "marr dunn", "quell"}));
    EXPECT_EQ(suggestions[0].confidence, 0.7);
    EXPECT_EQ(suggestions[0].source, "filename");

    LogFieldDefinition single = who;
    single.multiValue = false;
    EXPECT_EQ(values(suggestStem("Quell_Marr_Dunn", single)), std::vector<std::string>{"Dunn Marr Quell"});

    // The stem comes before the folders.
    const LogFieldDefinition subject = field("subject", "subject", {"Ada", "Brin"});
    EXPECT_EQ(values(suggestStem("brin", subject, {"Ada"})), std::vector<std::string>{"Brin"});
    EXPECT_TRUE(suggestStem("nobody", field("subject", "subject")).empty());
}

TEST(FilenameEvidenceTest, LookupNeverResolvesAShortWordAlone) {
    LogFieldDefinition who = field("who", "players", {"Ada Quell", "Bo Marr"}, true);
    who.codeMap = {{"7", {"Ada Quell"}}, {"107", {"Bo Marr"}}};
    EXPECT_TRUE(suggestStem("Run_7_wide", who).empty());
    EXPECT_EQ(values(suggestStem("Run_107_wide", who)), std::vector<std::string>{"Bo Marr"});
    // "quell 7" is no name, code or alias, but the single word "quell" is Ada's surname.
    EXPECT_EQ(values(suggestStem("quell_7", who)), std::vector<std::string>{"Ada Quell"});
}

} // namespace
} // namespace quillon::core
