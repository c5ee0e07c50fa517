#include "index/suggest/ClipSuggestionEngine.h"

#include "core/media/SlowMotionDetector.h"
#include "index/db/IndexReadHealth.h"
#include "index/LogFieldTestSupport.h"
#include "index/suggest/DatabaseClipSuggestion.h"
#include "index/suggest/DatabaseSuggestRequest.h"
#include "index/tables/ai/DatabaseDigest.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillon::index {
namespace {

core::FieldDef fieldDef(std::string key, core::FieldKind kind, std::vector<std::string> options = {},
                        bool aiSuggestable = true) {
    core::FieldDef::Init init;
    init.key = std::move(key);
    init.label = init.key + " label";
    init.kind = kind;
    init.options = std::move(options);
    init.aiSuggestable = aiSuggestable;
    return core::FieldDef(std::move(init));
}

core::LogSelectorProfile profileOf(std::vector<core::FieldDef> fields) {
    core::LogSelectorProfile::Init init;
    init.id = "p";
    init.name = "P";
    init.fields = std::move(fields);
    return core::LogSelectorProfile(std::move(init));
}

TEST(ClipEvidenceBuild, FieldsFillTheirSlotsByKindAndKey) {
    using K = core::FieldKind;
    const auto profile =
        profileOf({fieldDef("players", K::players), fieldDef("take", K::flag), fieldDef("slow", K::toggle),
                   fieldDef("action", K::select), fieldDef("shot", K::select), fieldDef("side", K::select),
                   fieldDef("team", K::select), fieldDef("venue", K::text), fieldDef("tags", K::keywords),
                   fieldDef("empty", K::text)});
    const std::map<std::string, FieldValue> current{
        {"players", FieldValue::list({"Ann", "Bo"})}, {"take", FieldValue::scalar("Pick")},
        {"slow", FieldValue::scalar("on")},           {"shot", FieldValue::scalar("wide")},
        {"venue", FieldValue::scalar("Park")},        {"empty", FieldValue::scalar("")},
    };
    // A current value shuts out the suggestion of its key; an empty scalar is no content.
    const std::vector<LogSuggestion> suggestions{
        {"shot", FieldValue::scalar("close"), 0.9},
        {"action", FieldValue::list({"goal", "save"}), 0.5},
        {"side", FieldValue::scalar(""), 0.5},
        {"team", FieldValue::list({"Reds", "Blues"}), 0.5},
        {"tags", FieldValue::list({"rain", "night"}), 0.5},
        {"empty", FieldValue::scalar("filled"), 0.5},
    };
    const core::SlowMotionVerdict slomo{true, 0.9, "fast", 120.0};
    const core::ClipEvidence evidence =
        ClipSuggestionEngine::buildEvidence(current, suggestions, profile, slomo);

    core::ClipEvidence expected;
    expected.players = {"Ann", "Bo"};
    expected.good = true;
    expected.actions = {"goal", "save"};
    expected.shot = "wide";
    expected.team = "Reds";
    expected.keywords = {"Park", "rain", "night", "filled"}; // profile order
    expected.slomo = slomo;
    EXPECT_EQ(evidence, expected);
}

TEST(ClipEvidenceBuild, OnlyGoodTakeWordsSetAFlagAndNothingSetsItFalse) {
    const auto profile = profileOf({fieldDef("take", core::FieldKind::flag)});
    const std::vector<std::pair<std::string, std::optional<bool>>> cases{
        {"GOOD", true},          {"flagged", true},   {"1", true}, {"true", true}, {"no good", std::nullopt},
        {"false", std::nullopt}, {"0", std::nullopt},
    };
    for (const auto& [word, good] : cases) {
        const auto evidence = ClipSuggestionEngine::buildEvidence({{"take", FieldValue::scalar(word)}}, {},
                                                                  profile, std::nullopt);
        EXPECT_EQ(evidence.good, good) << word;
    }
}

class ClipSuggestionTest : public testing::LogFieldFixture {
protected:
    void SetUp() override {
        LogFieldFixture::SetUp();
        IndexReadHealth::shared().resetForTesting();
    }
    static bool recorded(const std::string& site) {
        const auto failures = IndexReadHealth::shared().recentFailures();
        return std::any_of(failures.begin(), failures.end(),
                           [&](const IndexReadFailure& f) { return f.site == site; });
    }
    void deepJSON(const core::AssetID& id, const std::string& json) {
        run("INSERT OR REPLACE INTO tech_metadata (asset_id, deep_json, updated_at) VALUES (?, ?, 0)",
            {id.rawValue(), json});
    }
    void basic(const core::AssetID& id, const std::string& json) {
        run("UPDATE assets SET basic_json = ? WHERE id = ?", {json, id.rawValue()});
    }
    void digest(const std::string& project, const std::vector<DatabaseDigest::DigestSuggestionRow>& rows) {
        DatabaseDigest(*db).replaceDigestSuggestions(project, rows, core::UnixTime{});
    }
    DatabaseDigest::DigestSuggestionRow row(std::string key, std::string value,
                                            std::optional<std::string> why = {},
                                            std::optional<std::string> read = {}) {
        return {"", a, std::move(key), std::move(read), std::move(value), std::move(why)};
    }
    core::ClipSuggestion suggest(
        const core::LogSelectorProfile& profile, double floor = 0.0,
        std::optional<std::map<std::string, FieldValue>> current = std::map<std::string, FieldValue>{},
        std::optional<std::vector<DatabaseRejectedValues::RejectedFieldValueRow>> rejected = std::nullopt) {
        return DatabaseClipSuggestion(*db).suggestClip(profile, a, std::nullopt, floor, std::nullopt, {},
                                                       current, rejected);
    }
    static const core::FieldSuggestion* find(const core::ClipSuggestion& s, const std::string& key) {
        for (const auto& field : s.fields)
            if (field.key == key) return &field;
        return nullptr;
    }
};

TEST_F(ClipSuggestionTest, EvidenceExistsForScreenTextTranscriptOrNumbersOnly) {
    EXPECT_FALSE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(a));
    DatabaseUserScalars(*db).setTitle("A title is not evidence", a);
    EXPECT_FALSE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(a));
    run("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES (?, 'en', 'm', "
        "0, 1, 'hi')",
        {a.rawValue()});
    EXPECT_TRUE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(a));
    EXPECT_FALSE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(b));
    run("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, detected_at) VALUES (?, "
        "7, 1, 1, 1)",
        {b.rawValue()});
    EXPECT_TRUE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(b));
    db->close();
    EXPECT_FALSE(DatabaseClipSuggestion(*db).hasClipSuggestEvidence(a));
}

TEST_F(ClipSuggestionTest, SlowMotionVerdictFromTheStoredFrameRate) {
    const auto detect = [](double fps) {
        core::SlowMotionSignal signal;
        signal.nominalFPS = fps;
        return core::SlowMotionDetector::detect(signal);
    };
    const std::string track = R"({"streamIndex":0,"color":{},"isDefault":true)";
    const std::string basic120 = R"({"durationMs":1000,"width":1920,"height":1080,"trackCount":1,"fps":120})";
    struct Case {
        std::optional<std::string> deep;
        std::optional<std::string> basic;
        std::optional<double> rate;
    };
    const std::vector<Case> cases{
        {R"({"videoTracks":[)" + track + R"(,"fpsNum":60000,"fpsDen":1001}],"audioTracks":[]})", basic120,
         60000.0 / 1001.0},
        // A zero denominator falls back to the basic metadata.
        {R"({"videoTracks":[)" + track + R"(,"fpsNum":50,"fpsDen":0}],"audioTracks":[]})", basic120, 120.0},
        // A record that misses a required key does not decode.
        {R"({"videoTracks":[{"streamIndex":0,"fpsNum":25,"fpsDen":1}],"audioTracks":[]})", basic120, 120.0},
        {std::nullopt, R"({"durationMs":1,"width":1,"height":1,"trackCount":1,"fps":1200})", std::nullopt},
        {std::nullopt, R"({"width":1,"height":1,"trackCount":1,"fps":50})", std::nullopt}, // no durationMs
        {std::nullopt, "not json", std::nullopt},
        {R"({"videoTracks":[)" + track + R"(,"fpsNum":-25,"fpsDen":1}],"audioTracks":[]})", std::nullopt,
         std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        run("DELETE FROM tech_metadata");
        run("UPDATE assets SET basic_json = NULL");
        if (c.deep) deepJSON(a, *c.deep);
        if (c.basic) basic(a, *c.basic);
        const auto verdict = DatabaseClipSuggestion(*db).slomoVerdict(a);
        if (c.rate) {
            ASSERT_TRUE(verdict) << c.deep.value_or("-") << c.basic.value_or("-");
            EXPECT_EQ(*verdict, detect(*c.rate));
        } else {
            EXPECT_FALSE(verdict) << c.deep.value_or("-") << c.basic.value_or("-");
        }
    }
    EXPECT_FALSE(recorded("suggestClip.deepMediaInfo"));

    // A deep record that cannot be read at all is a recorded failure; the basic metadata still answers.
    basic(a, basic120);
    run("DROP TABLE tech_metadata");
    const auto verdict = DatabaseClipSuggestion(*db).slomoVerdict(a);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, detect(120.0));
    EXPECT_TRUE(recorded("suggestClip.deepMediaInfo"));
    EXPECT_THROW(DatabaseClipSuggestion(*db).deepMediaInfo(a), DatabaseError);
}

TEST_F(ClipSuggestionTest, DigestProposalsFirstProjectWinsAndNotesTellWhatTheDigestRead) {
    const auto profile = profileOf(
        {fieldDef("venue", core::FieldKind::text), fieldDef("mood", core::FieldKind::text),
         fieldDef("crowd", core::FieldKind::text), fieldDef("secret", core::FieldKind::text, {}, false)});
    digest("p2", {row("venue", "Stadium B")});
    digest("p1", {row("venue", "Stadium A", "seen on the banner"), row("mood", "calm", std::nullopt, "Tense"),
                  row("crowd", "FULL"), row("secret", "x")});
    const std::map<std::string, FieldValue> current{{"mood", FieldValue::scalar("Tense")},
                                                    {"crowd", FieldValue::scalar("full")}};
    const auto s = suggest(profile, 0.0, current);
    const auto* venue = find(s, "venue");
    ASSERT_NE(venue, nullptr);
    EXPECT_EQ(venue->values, std::vector<std::string>{"Stadium A"});
    EXPECT_EQ(venue->source, "digest");
    EXPECT_DOUBLE_EQ(venue->confidence, 0.55);
    EXPECT_EQ(venue->note, "seen on the banner");
    const auto* mood = find(s, "mood");
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(mood->note, "flagged by the project digest (digest read this clip as \u201CTense\u201D)");
    EXPECT_EQ(find(s, "crowd"), nullptr);  // equal to the current value but for case
    EXPECT_EQ(find(s, "secret"), nullptr); // not AI-suggestable
    EXPECT_EQ(
        std::count_if(s.fields.begin(), s.fields.end(), [](const auto& f) { return f.source == "digest"; }),
        2);

    // Above the digest's confidence every proposal that would be added is hidden and counted once.
    const auto floor = suggest(profile, 0.6, current);
    EXPECT_EQ(find(floor, "venue"), nullptr);
    EXPECT_EQ(find(floor, "mood"), nullptr);
    EXPECT_EQ(floor.hiddenByFloor - s.hiddenByFloor, 2);
}

TEST_F(ClipSuggestionTest, RejectedValuesAreRemovedUnlessTheyAreCurrent) {
    const auto profile =
        profileOf({fieldDef("action", core::FieldKind::text), fieldDef("venue", core::FieldKind::text)});
    digest("p1", {row("action", " goal"), row("venue", "Park")});
    const std::vector<DatabaseRejectedValues::RejectedFieldValueRow> rejected{
        {a, "Action", "Goal", core::UnixTime{}}};

    auto s = suggest(profile, 0.0, std::map<std::string, FieldValue>{}, rejected);
    EXPECT_EQ(find(s, "action"), nullptr);
    ASSERT_NE(find(s, "venue"), nullptr);

    s = suggest(profile, 0.0,
                std::map<std::string, FieldValue>{{"action", FieldValue::list({"GOAL", "save"})}}, rejected);
    // The current values reach the composer too; the digest's proposal is the one that differs from them.
    const auto fromDigest = std::find_if(s.fields.begin(), s.fields.end(),
                                         [](const auto& f) { return f.key == "action" && f.source == "digest"; });
    ASSERT_NE(fromDigest, s.fields.end());
    EXPECT_EQ(fromDigest->values, std::vector<std::string>{" goal"});

    // Read from the index when not given.
    DatabaseRejectedValues(*db).rejectFieldValue(a, "action", "goal", core::UnixTime{});
    s = suggest(profile);
    EXPECT_EQ(find(s, "action"), nullptr);
}

TEST_F(ClipSuggestionTest, DegradedReadsAreRecordedAndTheRestStillComposes) {
    const auto profile = profileOf({fieldDef("venue", core::FieldKind::text)});
    digest("p1", {row("venue", "Park")});
    DatabaseSuggestRequest(*db).buildLogSuggestRequest(profile, std::nullopt, {});
    // Fail each step of the call in turn: the on-device suggestions throw, the later reads degrade.
    std::vector<std::string> sites;
    for (int failAt = 0; failAt < 40; ++failAt) {
        IndexReadHealth::shared().resetForTesting();
        std::vector<std::int32_t> steps(static_cast<std::size_t>(failAt), 0);
        steps.push_back(SQLITE_IOERR);
        db->setDebugForcedStepErrorsForTesting(steps);
        try {
            const auto s = suggest(profile);
            const auto failures = IndexReadHealth::shared().recentFailures();
            if (failures.empty()) break; // past the last step
            EXPECT_EQ(failures.size(), 1u) << failAt;
            sites.push_back(failures.front().site);
            if (failures.front().site != "suggestClip.digestSuggestions")
                EXPECT_NE(find(s, "venue"), nullptr);
            else
                EXPECT_EQ(find(s, "venue"), nullptr);
        } catch (const DatabaseError&) {
            // Only the on-device suggestions, read before the record, fail the call as a whole.
            EXPECT_EQ(std::find(sites.begin(), sites.end(), "suggestClip.fetchAsset"), sites.end()) << failAt;
        }
    }
    db->setDebugForcedStepErrorsForTesting({});
    for (const char* site : {"suggestClip.fetchAsset", "suggestClip.deepMediaInfo", "suggestClip.captureDate",
                             "suggestClip.digestSuggestions", "suggestClip.rejectedFieldValues"})
        EXPECT_NE(std::find(sites.begin(), sites.end(), site), sites.end()) << site;
}

TEST_F(ClipSuggestionTest, FileNameValuesRaiseTheEvidenceAndTogglesGoStraightIn) {
    using K = core::FieldKind;
    const core::AssetID named{"/media/Smith_goal_broll.mov"};
    DatabaseAssets(*db).upsert(testing::clip(named.rawValue()), Clock::now());
    const auto profile = profileOf({fieldDef("action", K::select, {"goal", "save"}), fieldDef("broll", K::toggle)});
    const auto at = [&](double floor) {
        return DatabaseClipSuggestion(*db).suggestClip(
            profile, named, std::nullopt, floor, std::nullopt, {}, std::map<std::string, FieldValue>{},
            std::vector<DatabaseRejectedValues::RejectedFieldValueRow>{});
    };

    const auto s = at(0.0);
    const auto* action = find(s, "action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->values, std::vector<std::string>{"goal"});
    EXPECT_EQ(action->source, "filename");
    EXPECT_DOUBLE_EQ(action->confidence, 0.7);
    EXPECT_EQ(action->note, "\u201Cgoal\u201D named in the filename/folders");
    const auto* broll = find(s, "broll");
    ASSERT_NE(broll, nullptr);
    EXPECT_EQ(broll->values, std::vector<std::string>{"true"});
    EXPECT_EQ(broll->source, "filename");
    EXPECT_EQ(s.hiddenByFloor, 0);

    // Above both: the composed action and the toggle are hidden and counted.
    const auto high = at(0.75);
    EXPECT_EQ(find(high, "action"), nullptr);
    EXPECT_EQ(find(high, "broll"), nullptr);
    EXPECT_EQ(high.hiddenByFloor, 2);

    // A current value shuts the file name out of its field.
    const auto withCurrent = DatabaseClipSuggestion(*db).suggestClip(
        profile, named, std::nullopt, 0.0, std::nullopt, {},
        std::map<std::string, FieldValue>{{"broll", FieldValue::scalar("false")}},
        std::vector<DatabaseRejectedValues::RejectedFieldValueRow>{});
    EXPECT_EQ(find(withCurrent, "broll"), nullptr);
}

} // namespace
} // namespace quillon::index
