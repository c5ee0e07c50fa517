#include "core/suggestions/LearnedStrategy.h"

#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/TermLexicon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Role = LearnedPerson::Role;

LearnedPerson athlete(std::string name, std::int64_t count) {
    return {std::move(name), count, Role::athlete};
}
LearnedPerson coach(std::string name, std::int64_t count) {
    return {std::move(name), count, Role::coach};
}

std::vector<std::string> keys(const LogSelectorProfile& p) {
    std::vector<std::string> out;
    for (const auto& f : p.fields)
        out.push_back(f.key);
    return out;
}

TermLexicon lexicon() {
    TermLexicon lex;
    lex.categories = {
        {"shot",
         "Shot",
         FieldKind::select,
         false,
         {{"Wide", {"wide", "WS", "Wide Shot"}}, {"tight", {"Tight"}}, {"close-up", {"cu", "close up"}}}},
        {"shot", "Second shot category", FieldKind::select, false, {{"medium", {"ms"}}}},
    };
    lex.modifiers = {{"slomo", "Slow-mo", {"slomo", "slo-mo"}}};
    return lex;
}

TEST(LearnedStrategyProfile, EmptyStrategyGivesKeywordsAndSubjectsOnly) {
    LearnedStrategy s;
    s.fileCount = 3;
    s.fields = {{"action", "Action", FieldKind::multiSelect, true, {{"tackle", 1}}}};
    s.modifiers = {{"slomo", 1}};
    const LogSelectorProfile p = s.toProfile("My Learned Palette", lexicon(), 2);
    EXPECT_EQ(keys(p), (std::vector<std::string>{"keywords", "subjects"}));
    EXPECT_EQ(p.fields[0].order, 0);
    EXPECT_EQ(p.fields[1].order, 1);
    EXPECT_TRUE(p.bindings.empty());
    EXPECT_TRUE(p.codeLayers.empty());
    EXPECT_TRUE(p.lookupTables.empty());
    EXPECT_EQ(p.id, "my-learned-palette");
    EXPECT_EQ(p.name, "My Learned Palette");
    EXPECT_EQ(p.description, "Learned from 3 already-tagged files.");
    EXPECT_FALSE(p.isBuiltin);
    EXPECT_EQ(p.version, 1);
    EXPECT_FALSE(p.updatedAt);

    const FieldDef& keywords = p.fields[0];
    EXPECT_EQ(keywords.target, FieldTarget::tags);
    EXPECT_FALSE(keywords.aiSuggestable);
    EXPECT_TRUE(keywords.aiAllowNewValues);
    const FieldDef& subjects = p.fields[1];
    EXPECT_EQ(subjects.kind, FieldKind::subject);
    EXPECT_TRUE(subjects.mirrorToTags);
    EXPECT_FALSE(subjects.aiAllowNewValues);
}

TEST(LearnedStrategyProfile, AthletesTakesFieldsAndModifiers) {
    LearnedStrategy s;
    s.fileCount = 12;
    s.goodTakeCount = 2;
    s.people = {coach("Omega, Coach", 9), athlete("Delta, Kappa", 1), athlete("Beta, Zeta", 4)};
    s.fields = {{"shot", "Shot", FieldKind::select, false, {{"Wide", 5}, {"tight", 1}}},
                {"side", "Field side", FieldKind::select, false, {{"far-side", 1}}},
                {"action", "Action", FieldKind::multiSelect, true, {{"tackle", 3}, {"gain", 2}}}};
    s.modifiers = {{"slomo", 2}, {"hyperlapse", 2}, {"timelapse", 1}};
    const LogSelectorProfile p = s.toProfile("Learned", lexicon(), 2);

    EXPECT_EQ(keys(p), (std::vector<std::string>{"players", "take", "shot", "action", "slomo", "hyperlapse",
                                                 "keywords", "subjects"}));
    for (std::size_t i = 0; i < p.fields.size(); ++i)
        EXPECT_EQ(p.fields[i].order, static_cast<std::int64_t>(i));

    const FieldDef players = *p.field("players");
    EXPECT_EQ(players.kind, FieldKind::players);
    EXPECT_EQ(players.lookupTableID, "learned-roster");
    EXPECT_TRUE(players.mirrorToTags);
    EXPECT_EQ(players.target, FieldTarget::logField);
    EXPECT_FALSE(players.aiAllowNewValues);

    const FieldDef take = *p.field("take");
    EXPECT_EQ(take.kind, FieldKind::flag);
    EXPECT_EQ(take.target, FieldTarget::reviewFlag);
    EXPECT_TRUE(take.hint && take.hint->find("GREAT / HUGE") != std::string::npos);

    const FieldDef shot = *p.field("shot");
    EXPECT_EQ(shot.options, (std::vector<std::string>{"Wide"}));
    // The first category with the key; aliases that only differ in case from the canonical are dropped.
    EXPECT_EQ(shot.synonyms, (std::map<std::string, std::vector<std::string>>{
                                 {"Wide", {"WS", "Wide Shot"}}, {"close-up", {"cu", "close up"}}}));
    EXPECT_FALSE(shot.aiAllowNewValues);
    EXPECT_EQ(p.field("action")->options, (std::vector<std::string>{"tackle", "gain"}));
    EXPECT_TRUE(p.field("action")->synonyms.empty());

    EXPECT_EQ(p.field("slomo")->label, "Slow-mo");
    EXPECT_EQ(p.field("slomo")->hint,
              "Slow-mo \u2014 detectable from clip metadata (e.g. FFmpeg frame rate).");
    EXPECT_EQ(p.field("hyperlapse")->label, "Hyperlapse");
    EXPECT_EQ(p.field("hyperlapse")->kind, FieldKind::toggle);
    EXPECT_EQ(p.field("hyperlapse")->target, FieldTarget::logField);

    ASSERT_EQ(p.lookupTables.size(), 1u);
    const LookupTable& roster = p.lookupTables[0];
    EXPECT_EQ(roster.id, "learned-roster");
    EXPECT_EQ(roster.name, "Learned Roster");
    EXPECT_EQ(roster.codeColumn, "jersey");
    EXPECT_EQ(roster.valueColumn, "name");
    EXPECT_FALSE(roster.isRosterBacked());
    // Athletes in stored order, coaches left out.
    EXPECT_EQ(roster.rows, (std::vector<LookupTable::Row>{{{"jersey", ""}, {"name", "Delta, Kappa"}},
                                                          {{"jersey", ""}, {"name", "Beta, Zeta"}}}));
    EXPECT_EQ(p.codeLayers,
              (std::vector<CodeLayer>{CodeLayer(ModifierLayer::shift, "players", "learned-roster")}));
    EXPECT_EQ(p.bindings, (std::vector<KeyBinding>{KeyBinding(ModifierLayer::base, "f",
                                                              BindingAction::stamp("take", "flagged"))}));
}

TEST(LearnedStrategyProfile, CoachesNeverReachTheRoster) {
    LearnedStrategy s;
    s.people = {coach("Omega, Coach", 9), coach("Pi, Coach", 2)};
    const LogSelectorProfile p = s.toProfile("Coaches", {}, 1);
    EXPECT_FALSE(p.field("players"));
    EXPECT_TRUE(p.lookupTables.empty());
    EXPECT_TRUE(p.codeLayers.empty());
}

TEST(LearnedStrategyProfile, ModifierLabelsCapitaliseEachWord) {
    LearnedStrategy s;
    s.modifiers = {{"slomo", 1}, {"HIGH speed", 1}, {"\u00E9clair", 1}};
    const LogSelectorProfile p = s.toProfile("M", {}, 1);
    EXPECT_EQ(p.field("slomo")->label, "Slomo");
    EXPECT_EQ(p.field("high-speed")->label, "High Speed");
    EXPECT_EQ(p.field("\u00E9clair")->label, "\u00C9clair");
}

TEST(LearnedStrategyMerge, SafeMergesFoldNearDuplicateSpellings) {
    LearnedStrategy s;
    s.fileCount = 2;
    s.people = {athlete("Delta, Kapa", 3), athlete("Delta, Kappa", 5)};
    LearnedFile file;
    file.filename = "a";
    file.players = {"Delta, Kapa", "Beta, Zeta", "Delta, Kappa"};
    file.passer = "Delta, Kapa";
    file.keywords = {"x"};
    s.files = {file};

    const auto merges = s.safeMerges();
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0], (MergeSuggestion{"Delta, Kappa", "Delta, Kapa", "same surname, 1-char difference"}));

    const LearnedStrategy merged = s.applying(merges);
    EXPECT_EQ(merged.people, (std::vector<LearnedPerson>{athlete("Delta, Kappa", 8)}));
    EXPECT_EQ(merged.files[0].players, (std::vector<std::string>{"Delta, Kappa", "Beta, Zeta"}));
    EXPECT_EQ(merged.files[0].passer, "Delta, Kappa");
    EXPECT_EQ(merged.files[0].keywords, file.keywords);

    const LogSelectorProfile p = s.toProfile("Merged", {}, 1);
    EXPECT_EQ(p.lookupTables.at(0).rows,
              (std::vector<LookupTable::Row>{{{"jersey", ""}, {"name", "Delta, Kappa"}}}));

    // Equal counts: the alphabetically first name stays.
    s.people = {athlete("Delta, Kappa", 3), athlete("Delta, Kapa", 3)};
    EXPECT_EQ(s.safeMerges().at(0).canonical, "Delta, Kapa");
}

TEST(LearnedStrategyMerge, PairsThatMustNotMerge) {
    struct Case {
        const char* what;
        std::vector<LearnedPerson> people;
    };
    const std::vector<Case> cases{
        {"athlete and coach", {athlete("Delta, Kappa", 5), coach("Delta, Kapa", 3)}},
        {"no comma", {athlete("Kappa Delta", 5), athlete("Kapa Delta", 3)}},
        {"two edits apart", {athlete("Delta, Kappa", 5), athlete("Delta, Kapu", 3)}},
        {"different surnames", {athlete("Delta, Kappa", 5), athlete("Delto, Kappa", 3)}},
        {"empty first name", {athlete("Delta,", 5), athlete("Delta, K", 3)}},
    };
    for (const Case& c : cases) {
        LearnedStrategy s;
        s.people = c.people;
        EXPECT_TRUE(s.safeMerges().empty()) << c.what;
    }
    LearnedStrategy wide;
    wide.people = {athlete("Delta, Kappa", 5), athlete("Delta, Kapu", 3)};
    EXPECT_EQ(wide.mergeSuggestions(2).at(0).reason, "same surname, 2-char difference");
    // Names without a comma have no first name and never merge, even when spelled alike.
    wide.people = {athlete("Kappa", 5), athlete("Kappa", 3)};
    EXPECT_TRUE(wide.mergeSuggestions(1).empty());
}

TEST(LearnedStrategyMerge, AbsorbedNamesFormNoChains) {
    LearnedStrategy s;
    s.people = {athlete("Delta, Anna", 9), athlete("Delta, Ann", 5), athlete("Delta, An", 4),
                athlete("Delta, Anne", 1)};
    const auto merges = s.mergeSuggestions(1);
    // "Ann" is absorbed by "Anna" and so never absorbs "An"; "Anna" absorbs "Anne" as well.
    EXPECT_EQ(merges, (std::vector<MergeSuggestion>{
                          {"Delta, Anna", "Delta, Ann", "same surname, 1-char difference"},
                          {"Delta, Anna", "Delta, Anne", "same surname, 1-char difference"}}));
    const LearnedStrategy merged = s.applying(merges);
    EXPECT_EQ(merged.people,
              (std::vector<LearnedPerson>{athlete("Delta, Anna", 15), athlete("Delta, An", 4)}));
}

TEST(LearnedStrategyMerge, ApplyingNothingKeepsTheStrategy) {
    LearnedStrategy s;
    s.people = {athlete("Zeta, A", 1), athlete("Alpha, B", 7)}; // not in person order
    EXPECT_EQ(s.applying({}), s);
    // With merges the people come back in person order.
    const auto merged = s.applying({{"Alpha, B", "Nobody", "same surname, 0-char difference"}});
    EXPECT_EQ(merged.people, (std::vector<LearnedPerson>{athlete("Alpha, B", 7), athlete("Zeta, A", 1)}));
}

TEST(LearnedStrategyMerge, RoleStrings) {
    EXPECT_EQ(toString(Role::coach), "coach");
    EXPECT_EQ(learnedPersonRoleFromString("athlete"), Role::athlete);
    EXPECT_FALSE(learnedPersonRoleFromString("Coach"));
}

} // namespace
} // namespace quillon::core
