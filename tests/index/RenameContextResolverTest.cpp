#include "index/LogFieldTestSupport.h"
#include "index/db/IndexReadHealth.h"
#include "index/logging/DisplayNameComposer.h"
#include "index/logging/RenameContextResolver.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/people/DatabaseEntities.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <map>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {
namespace {

using core::FieldDef;
using core::FieldKind;
using core::FieldTarget;
using sidecar::LogSource;
using Names = std::unordered_map<core::AssetID, std::string>;
using Values = std::map<std::string, FieldValue>;

FieldDef field(std::string key, FieldKind kind, FieldTarget target, std::int64_t order, std::string label = "L") {
    return FieldDef(FieldDef::Init{
        .key = std::move(key), .label = std::move(label), .kind = kind, .order = order, .target = target});
}

core::LogSelectorProfile palette(std::vector<FieldDef> fields, std::optional<std::string> displayNameTemplate) {
    return core::LogSelectorProfile(core::LogSelectorProfile::Init{
        .id = "p", .name = "P", .fields = std::move(fields), .displayNameTemplate = std::move(displayNameTemplate)});
}

TEST(RenameContextTest, ContextFollowsEachFieldsTarget) {
    using enum FieldKind;
    const auto profile = palette({field("flag", flag, FieldTarget::reviewFlag, 0),
                                  field("verdict", text, FieldTarget::reviewFlag, 1),
                                  field("stars", rating, FieldTarget::rating, 2),
                                  field("colour", color, FieldTarget::colorLabel, 3),
                                  field("memo", text, FieldTarget::note, 4),
                                  field("words", keywords, FieldTarget::tags, 5),
                                  field("hdr", toggle, FieldTarget::logField, 6, "HDR"),
                                  field("team", players, FieldTarget::logField, 7),
                                  field("guests", players, FieldTarget::tags, 8),
                                  field("action", select, FieldTarget::logField, 9),
                                  field("desc1", aiDescription, FieldTarget::logField, 10),
                                  field("desc2", aiDescription, FieldTarget::logField, 11),
                                  field("desc3", aiDescription, FieldTarget::logField, 12)},
                                 std::nullopt);
    const auto asset = testing::clip("/media/a.mov");
    const Values values{{"flag", FieldValue::scalar("good")},       {"verdict", FieldValue::scalar("maybe")},
                        {"stars", FieldValue::scalar("+4")},        {"colour", FieldValue::scalar("red")},
                        {"memo", FieldValue::scalar("")},           {"words", FieldValue::list({"goal", "Crowd"})},
                        {"hdr", FieldValue::scalar("TRUE")},        {"team", FieldValue::list({"Ana", "Bo"})},
                        {"guests", FieldValue::list({"Cy"})},       {"action", FieldValue::scalar("shoot")},
                        {"desc1", FieldValue::scalar("")},          {"desc2", FieldValue::scalar("a run")},
                        {"desc3", FieldValue::scalar("later")}};
    const auto c = RenameContextResolver::context(asset, values, profile, core::unixTime(5.0), 3, "Kick", {"crowd"});

    EXPECT_EQ(c.take, 1) << "a later unknown word leaves the flag";
    EXPECT_EQ(c.rating, 4);
    EXPECT_EQ(c.colorLabel, "red");
    EXPECT_EQ(c.note, std::nullopt) << "an empty note sets nothing";
    EXPECT_EQ(c.tags, (std::vector<std::string>{"crowd", "goal", "Cy"}));
    EXPECT_EQ(c.players, (std::vector<std::string>{"Ana", "Bo"})) << "players of a tags field add no players";
    EXPECT_EQ(c.action, "shoot");
    EXPECT_EQ(c.aiDescription, "a run") << "the first description with a value";
    const std::map<std::string, std::vector<std::string>> logFields{
        {"hdr", {"HDR"}}, {"team", {"Ana", "Bo"}}, {"action", {"shoot"}}, {"desc1", {""}}, {"desc2", {"a run"}},
        {"desc3", {"later"}}};
    EXPECT_EQ(c.logFields, logFields);
    EXPECT_EQ(c.originalURL, "/media/a.mov");
    EXPECT_EQ(c.captureDate, core::unixTime(5.0));
    EXPECT_EQ(c.title, "Kick");
    EXPECT_EQ(c.index, 3);
    EXPECT_TRUE(c.subjectFieldKeys.empty());

    // Values that do not parse are ignored; a list in the action field is no action.
    const Values odd{{"flag", FieldValue::cleared()},         {"verdict", FieldValue::scalar("ReJeCtEd")},
                     {"stars", FieldValue::scalar("4 stars")}, {"hdr", FieldValue::scalar("yes")},
                     {"action", FieldValue::list({"shoot"})}};
    const auto o = RenameContextResolver::context(asset, odd, profile, std::nullopt, 1, std::nullopt, {});
    EXPECT_EQ(o.take, -1);
    EXPECT_EQ(o.rating, std::nullopt);
    EXPECT_FALSE(o.logFields.contains("hdr"));
    EXPECT_EQ(o.action, std::nullopt);
    EXPECT_EQ(o.logFields.at("action"), std::vector<std::string>{"shoot"});
    EXPECT_EQ(o.captureDate, std::nullopt) << "no date: the clip's creation date, absent here";

    auto capitalised = profile;
    capitalised.fields[9].key = "Action";
    const auto a = RenameContextResolver::context(asset, {{"Action", FieldValue::scalar("shoot")}}, capitalised,
                                                  std::nullopt, 1, std::nullopt, {});
    EXPECT_EQ(a.action, std::nullopt) << "only the key action, exactly";
}

class RenameContextResolverTest : public testing::LogFieldFixture {
protected:
    void SetUp() override {
        LogFieldFixture::SetUp();
        IndexReadHealth::shared().resetForTesting();
    }
    void TearDown() override { IndexReadHealth::shared().resetForTesting(); }

    void confirm(const core::AssetID& id, std::string_view key, std::vector<std::string> values) {
        logFieldRows().setLogFieldList(key, values, LogSource::user, std::nullopt, true, std::string("p"), id);
    }

    const std::vector<core::MediaAsset> assets{testing::clip(a.rawValue()), testing::clip(b.rawValue())};
    const std::vector<FieldDef> fields{field("cast", FieldKind::subject, FieldTarget::logField, 0),
                                       field("team", FieldKind::players, FieldTarget::logField, 1),
                                       field("play", FieldKind::select, FieldTarget::logField, 2),
                                       field("desc", FieldKind::aiDescription, FieldTarget::logField, 3)};
};

TEST_F(RenameContextResolverTest, HydratesConfirmedValuesTitleTagsFragmentAndStripNames) {
    confirm(a, "cast", {"Player One", "Ana"});
    confirm(a, "team", {"player one", "Bo"});
    logFieldRows().setLogField("play", "corner", LogSource::ai, 0.9, false, std::string("p"), a); // pending
    userScalars().setTitle(std::string("Kick"), a);
    nativeFields().appendTags({"goal"}, a, TagSource::user);
    nativeFields().appendTags({"auto"}, a, TagSource::ai);
    sidecar::ClipReasoning reasoning;
    reasoning.actionFragment = "heads it in";
    DatabaseReasoning(*db).storeReasoning(a, "p", reasoning, {}, {}, {}, {}, {}, core::unixTime(10));
    DatabaseEntities(*db).upsertEntity(core::Entity("e1", "person", "PLAYER ONE", {"P1", "ana"}, "", std::nullopt,
                                                    false, core::unixTime(1), core::unixTime(1)));
    DatabaseEntities(*db).upsertEntity(core::Entity("e2", "person", "Bo", {"B"}, "", std::nullopt, true,
                                                    core::unixTime(1), core::unixTime(1)));

    const auto contexts = RenameContextResolver::hydrate(assets, palette(fields, std::nullopt), *db);
    ASSERT_EQ(contexts.size(), 2u);
    const core::RenameContext& c = contexts.at(a.rawValue());
    EXPECT_FALSE(c.logFields.contains("play")) << "a pending suggestion is never read";
    EXPECT_EQ(c.title, "Kick");
    EXPECT_EQ(c.tags, std::vector<std::string>{"goal"});
    EXPECT_EQ(c.actionFragment, "heads it in");
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.subjectFieldKeys, (std::vector<std::string>{"cast", "team"}));
    // Names met first keep their spelling; a live entity adds its aliases, a deleted one does not.
    EXPECT_EQ(c.subjectStripNames, (std::vector<std::string>{"Player One", "Ana", "Bo", "P1"}));
    EXPECT_EQ(contexts.at(b.rawValue()).index, 2);
    EXPECT_TRUE(contexts.at(b.rawValue()).subjectStripNames.empty());
    EXPECT_TRUE(testing::recordedSites().empty());

    // The composed name writes the subjects, so the description drops their names.
    logFieldRows().setLogField("desc", "Ana scores with Player One", LogSource::user, std::nullopt, true,
                               std::string("p"), a);
    const auto names = RenameContextResolver::composedDisplayNames(
        assets, palette(fields, "  {f:cast}_{title}_{ai_description}  "), *db);
    EXPECT_EQ(names, (Names{{a, "Player One-Ana_Kick_scores.mov"}})) << "b renders empty: no name";
}

TEST_F(RenameContextResolverTest, DisplayNamesFollowTheTemplateOrTheBestNameTemplate) {
    confirm(a, "play", {"corner"});
    struct Case {
        const char* name;
        std::optional<std::string> tmpl;
        Names expected;
    };
    const std::vector<Case> cases{
        {"the palette's template; b keeps its own name", "{f:play}-{original}", {{a, "corner-a.mov"}}},
        {"seq writes 001", "{original}_{seq}", {{a, "a_001.mov"}, {b, "b_001.mov"}}},
        {"no second extension", "{f:play}.MOV", {{a, "corner.MOV"}, {b, ".MOV"}}},
        {"the current name is no display name", "{original}", {}},
        {"blank: the best-name template", " \n", {{a, "2023-11-14_a_corner.mov"}}},
        {"none: the best-name template", std::nullopt, {{a, "2023-11-14_a_corner.mov"}}},
        {"over the byte budget: none", "{original}_" + std::string(240, 'x'), {}},
    };
    quillon::test::ScopedTimeZone zone("UTC0");
    for (const auto& c : cases)
        EXPECT_EQ(RenameContextResolver::composedDisplayNames(assets, palette(fields, c.tmpl), *db), c.expected)
            << c.name;
}

TEST_F(RenameContextResolverTest, AFailedReadIsRecordedAndItsFallbackUsed) {
    confirm(a, "play", {"corner"});
    nativeFields().appendTags({"goal"}, a, TagSource::user);
    run("DROP TABLE tags");
    const auto names =
        RenameContextResolver::composedDisplayNames(assets, palette(fields, "{f:play}_{tags}"), *db);
    EXPECT_EQ(names, (Names{{a, "corner.mov"}}));
    EXPECT_EQ(testing::recordedSites(), (std::vector<std::string>{"renameContext.tags", "renameContext.tags"}));
}

TEST_F(RenameContextResolverTest, AStopBeforeTheFirstClipYieldsNothing) {
    confirm(a, "play", {"corner"});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(RenameContextResolver::hydrate(assets, palette(fields, "{f:play}"), *db, stop.get_token()).empty());
    EXPECT_TRUE(
        RenameContextResolver::composedDisplayNames(assets, palette(fields, "{f:play}"), *db, stop.get_token()).empty());
}

} // namespace
} // namespace quillon::index
