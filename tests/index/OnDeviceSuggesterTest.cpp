#include "index/suggest/OnDeviceLogSuggester.h"

#include "core/suggestions/LogFieldDefinition.h"
#include "index/db/IndexReadHealth.h"
#include "index/LogFieldTestSupport.h"
#include "index/suggest/DatabaseSuggestLog.h"
#include "index/suggest/DatabaseSuggestRequest.h"
#include "index/tables/logging/DatabaseFieldWrite.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/people/DatabaseRosters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include <string>
#include <vector>

namespace quillon::index {
namespace {

using S = OnDeviceLogSuggester;

core::LogFieldDefinition fieldDefinition(std::string kind, bool multiValue, std::vector<std::string> options,
                             std::map<std::string, std::vector<std::string>> synonyms = {}) {
    core::LogFieldDefinition s;
    s.key = "field";
    s.kind = std::move(kind);
    s.multiValue = multiValue;
    for (auto& o : options)
        s.options.push_back({std::move(o), std::nullopt});
    s.synonyms = std::move(synonyms);
    return s;
}

TEST(OnDeviceSuggesterText, NormalisesToLettersAndNumbersInAnyScript) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Goal!! (2nd half)", " goal 2nd half "},
        {"", " "},
        {"!!!", " "},
        {"Free-Kick", " free kick "},
        {"  Crème BRÛLÉE\n", " crème brûlée "},
        {"e\u0301t\u00E9", " e\u0301t\u00E9 "}, // a combining mark stays with its letter
        {"ΣΟΦΙΑ, τέλος", " σοφια τέλος "},
        {"ゴール！ ٣ أهداف", " ゴール ٣ أهداف "}, // any script's letters and numbers
        {"a\u00A0b\tc", " a b c "},
        {"x\xFFy", " x y "}, // invalid UTF-8 reads as a replacement character, a separator
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S::normalizeText(text), expected) << text;
}

TEST(OnDeviceSuggesterText, LengthCountsUserPerceivedLetters) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"Goal!! (2nd half)", 11}, {"", 0}, {"- -", 0}, {"e\u0301", 1}, {"ko", 2}, {"ゴール", 3},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S::normalizedLength(text), expected) << text;
}

TEST(OnDeviceSuggesterText, PhrasesMatchWholeWordsOnly) {
    struct Case {
        std::string text;
        std::string phrase;
        bool matches;
    };
    const std::vector<Case> cases{
        {"netball practice", "net", false},
        {"net, ball", "net", true},
        {"free kick!", "Free-Kick", true},
        {"penalty kick", "kick", true},
        {"kicks", "kick", false},
        {"anything", "", false},
        {"anything", "?!", false},
        {"two words here", "words here", true},
        {"two words here", "two here", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::phraseMatches(S::normalizeText(c.text), c.phrase), c.matches)
            << c.text << " / " << c.phrase;
}

TEST(OnDeviceSuggesterText, OrderedUniqueKeepsFirstPositions) {
    EXPECT_EQ(S::orderedUnique({9, 7, 9, 3, 7, 9}), (std::vector<std::int64_t>{9, 7, 3}));
    EXPECT_TRUE(S::orderedUnique({}).empty());
}

TEST(OnDeviceSuggesterAction, PicksTheLongestWholePhraseOption) {
    struct Case {
        std::string name;
        std::string text;
        core::LogFieldDefinition fieldDefinition;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"two options are never enough", "yes", fieldDefinition("select", false, {"yes", "no"}), std::nullopt},
        {"longer option wins", "Penalty kick", fieldDefinition("select", false, {"corner", "kick", "penalty kick"}),
         "penalty kick"},
        {"tie goes to option order", "goal, then a save",
         fieldDefinition("select", false, {"save", "goal", "miss"}), "save"},
        {"red card beats card", "Red card!", fieldDefinition("select", false, {"card", "red card", "foul"}),
         "red card"},
        {"part of a word never matches", "netball practice",
         fieldDefinition("select", false, {"net", "goal", "miss"}), std::nullopt},
        {"punctuation and case ignored", "free kick!",
         fieldDefinition("select", false, {"Free-Kick", "corner", "throw"}), "Free-Kick"},
        {"two-letter value never matches", "a ko", fieldDefinition("select", false, {"ko", "goal", "miss"}),
         std::nullopt},
        {"two-letter synonym matches, value proposed", "a ko!",
         fieldDefinition("select", false, {"knockout", "goal", "miss"}, {{"knockout", {"ko"}}}), "knockout"},
        {"one-letter synonym never matches", "a k",
         fieldDefinition("select", false, {"knockout", "goal", "miss"}, {{"knockout", {"k"}}}), std::nullopt},
        {"longer synonym beats a shorter value", "a cross field ball and a pass",
         fieldDefinition("select", false, {"pass", "switch", "miss"}, {{"switch", {"cross field ball"}}}),
         "switch"},
        {"multi-valued field is no single select", "goal",
         fieldDefinition("select", true, {"goal", "save", "miss"}), std::nullopt},
        {"open field", "goal", fieldDefinition("select", false, {}), std::nullopt},
        {"no match", "nothing here", fieldDefinition("select", false, {"goal", "save", "miss"}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto proposal = S::suggestAction(c.text, c.fieldDefinition);
        if (!c.expected) {
            EXPECT_FALSE(proposal) << c.name;
            continue;
        }
        ASSERT_TRUE(proposal) << c.name;
        EXPECT_EQ(*proposal, (LogSuggestion{"field", FieldValue::scalar(*c.expected), 0.5})) << c.name;
    }
}

TEST(OnDeviceSuggesterMultiSelect, SelectsEveryMatchingOptionOnce) {
    struct Case {
        std::string name;
        std::string text;
        core::LogFieldDefinition fieldDefinition;
        std::optional<std::vector<std::string>> expected;
    };
    const std::vector<Case> cases{
        {"same value in two cases once", "Drill work",
         fieldDefinition("multi_select", true, {"Drill", "drill", "game"}), std::vector<std::string>{"Drill"}},
        {"option order, synonyms included", "rondo and a shooting drill",
         fieldDefinition("multi_select", true, {"drill", "warm up", "possession"}, {{"possession", {"rondo"}}}),
         std::vector<std::string>{"drill", "possession"}},
        {"whole words only", "netball", fieldDefinition("multi_select", true, {"net", "ball"}), std::nullopt},
        {"one option is not enough", "drill", fieldDefinition("multi_select", true, {"drill"}), std::nullopt},
        {"single-valued field", "drill", fieldDefinition("multi_select", false, {"drill", "game"}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto proposal = S::suggestMultiSelect(c.text, c.fieldDefinition);
        if (!c.expected) {
            EXPECT_FALSE(proposal) << c.name;
            continue;
        }
        ASSERT_TRUE(proposal) << c.name;
        EXPECT_EQ(*proposal, (LogSuggestion{"field", FieldValue::list(*c.expected), 0.5})) << c.name;
    }
}

TEST(OnDeviceSuggesterPlayers, TakesScreenNamesThenResolvedNumbersOnceEach) {
    std::vector<std::int64_t> asked;
    const S::JerseyResolver resolve = [&](std::int64_t n) -> std::vector<std::string> {
        asked.push_back(n);
        if (n == 7) return {"Sam Seven", "KEEPER TEN"};
        if (n == 9) return {"Nia Nine", ""};
        return {};
    };
    const auto open =
        S::suggestPlayers({7, 9}, {"keeper ten", "Wing Four"}, resolve, fieldDefinition("players", true, {}));
    ASSERT_TRUE(open);
    EXPECT_EQ(*open,
              (LogSuggestion{"field", FieldValue::list({"keeper ten", "Wing Four", "Sam Seven", "Nia Nine"}),
                             0.7}));
    EXPECT_EQ(asked, (std::vector<std::int64_t>{7, 9}));

    const auto closed = S::suggestPlayers({}, {"keeper ten", "Wing Four"}, resolve,
                                          fieldDefinition("players", true, {"Keeper Ten"}));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value, FieldValue::list({"keeper ten"}));

    EXPECT_FALSE(S::suggestPlayers({7}, {"Wing Four"}, resolve, fieldDefinition("players", false, {})));
    EXPECT_FALSE(
        S::suggestPlayers({9}, {"Wing Four"}, resolve, fieldDefinition("players", true, {"Someone Else"})));
}

// --- proposals gathered from a clip's index rows ---

core::FieldDef fieldDef(std::string key, core::FieldKind kind, std::vector<std::string> options = {},
                        std::optional<std::string> table = std::nullopt) {
    core::FieldDef::Init init;
    init.key = std::move(key);
    init.kind = kind;
    init.options = std::move(options);
    init.lookupTableID = std::move(table);
    return core::FieldDef(std::move(init));
}

class SuggestLogTest : public testing::LogFieldFixture {
protected:
    void SetUp() override {
        LogFieldFixture::SetUp();
        IndexReadHealth::shared().resetForTesting();
        DatabaseRosters(*db).createRoster("Squad", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          "r1", core::UnixTime{});
        DatabaseRosters(*db).replaceRosterEntries(
            {{7, "Sam Seven", std::nullopt}, {9, "Nia Nine", std::nullopt}, {10, "Keeper Ten", std::nullopt}},
            "r1", core::UnixTime{});
        core::LookupTable::Init table;
        table.id = "squad";
        table.name = "Squad";
        table.rosterID = "r1";
        core::LogSelectorProfile::Init init;
        init.id = "p";
        init.name = "P";
        init.fields = {fieldDef("players", core::FieldKind::players, {}, "squad"),
                       fieldDef("action", core::FieldKind::select, {"corner", "kick", "penalty kick"}),
                       fieldDef("drills", core::FieldKind::multiSelect, {"Drill", "rondo"}),
                       fieldDef("note", core::FieldKind::text)};
        init.lookupTables = {core::LookupTable(std::move(table))};
        profile = core::LogSelectorProfile(std::move(init));
    }
    void seen(std::int64_t number, std::int64_t frames, double confidence = 0.5) {
        run("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) VALUES "
            "(?, " +
                std::to_string(number) + ", " + std::to_string(confidence) + ", " + std::to_string(frames) +
                ", 1)",
            {a.rawValue()});
    }
    void ocrLine(const std::string& text) {
        run("INSERT INTO ocr_text (asset_id, t_ms, text, confidence, frames_seen, detected_at, tier) "
            "VALUES (?, 0, ?, 0.9, 1, 1, 1)",
            {a.rawValue(), text});
    }
    static bool recorded(const std::string& site) {
        const auto failures = IndexReadHealth::shared().recentFailures();
        return std::any_of(failures.begin(), failures.end(),
                           [&](const IndexReadFailure& f) { return f.site == site; });
    }

    core::LogSelectorProfile profile;
};

TEST_F(SuggestLogTest, PlayersComeFirstThenSelectFieldsInRequestOrder) {
    seen(9, 12);
    seen(7, 40);
    DatabaseUserScalars(*db).setTitle("Penalty kick drill", a);
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, std::nullopt),
              (std::vector<LogSuggestion>{{"players", FieldValue::list({"Sam Seven", "Nia Nine"}), 0.7},
                                          {"action", FieldValue::scalar("penalty kick"), 0.5},
                                          {"drills", FieldValue::list({"Drill"}), 0.5}}));
}

TEST_F(SuggestLogTest, FieldsWithContentAreNeverProposed) {
    seen(7, 40);
    DatabaseUserScalars(*db).setTitle("Penalty kick drill", a);
    DatabaseFieldWrite(*db).applyFieldWrite(
        FieldWrite{fieldDef("drills", core::FieldKind::multiSelect, {"Drill", "rondo"}),
                   FieldValue::list({"rondo"}), sidecar::LogSource::user, true},
        a, std::nullopt, "p");
    // Read from the index: the stored list fills "drills".
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, std::nullopt).size(), 2u);

    // Given values: an empty text and an empty list are no content; a non-empty list is.
    const std::map<std::string, FieldValue> current{{"action", FieldValue::scalar("")},
                                                    {"drills", FieldValue::list({})},
                                                    {"players", FieldValue::list({"Someone"})}};
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, current),
              (std::vector<LogSuggestion>{{"action", FieldValue::scalar("penalty kick"), 0.5},
                                          {"drills", FieldValue::list({"Drill"}), 0.5}}));
}

TEST_F(SuggestLogTest, ScreenNamesAndNumbersWithoutAnyText) {
    ocrLine("10 Keeper Ten");
    seen(7, 3);
    // The screen line is text too; it names no option.
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, std::nullopt),
              (std::vector<LogSuggestion>{{"players", FieldValue::list({"Keeper Ten", "Sam Seven"}), 0.7}}));
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, b, std::nullopt, std::nullopt),
              std::vector<LogSuggestion>{});
}

TEST_F(SuggestLogTest, DegradedReadsAreRecordedAndTheTextReadFailsTheCall) {
    seen(7, 3);
    ocrLine("10 Keeper Ten");
    DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt,
                                                       {}); // cached: the call below steps no request read
    const std::map<std::string, FieldValue> none;
    // Steps: numbered subjects (row, done), screen text (row, done), lookup entries (3 rows, done), then
    // the roster resolution of number 7.
    struct Case {
        std::vector<std::int32_t> steps;
        std::vector<std::string> players;
        std::string site;
    };
    const std::vector<Case> cases{
        {{0, 0, SQLITE_IOERR}, {"Sam Seven"}, "suggest.ocrText"},
        {{0, 0, 0, 0, 0, 0, SQLITE_IOERR}, {"Sam Seven"}, "suggest.lookupEntries"},
        {{0, 0, 0, 0, 0, 0, 0, 0, SQLITE_IOERR}, {"Keeper Ten"}, "suggest.resolveLookup"},
    };
    for (const auto& c : cases) {
        IndexReadHealth::shared().resetForTesting();
        db->setDebugForcedStepErrorsForTesting(c.steps);
        EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, none),
                  (std::vector<LogSuggestion>{{"players", FieldValue::list(c.players), 0.7}}))
            << c.site;
        EXPECT_TRUE(recorded(c.site)) << c.site;
        EXPECT_EQ(IndexReadHealth::shared().totalCount(), 1) << c.site;
    }
    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, none),
              (std::vector<LogSuggestion>{{"players", FieldValue::list({"Keeper Ten", "Sam Seven"}), 0.7}}));

    db->exec("DROP TABLE transcripts");
    EXPECT_THROW(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, none), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(DatabaseSuggestLog(*db).suggestLog(profile, b, std::nullopt, none), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    db->close();
    EXPECT_THROW(DatabaseSuggestLog(*db).suggestLog(profile, a, std::nullopt, none), DatabaseError);
}

} // namespace
} // namespace quillon::index
