#include "core/platform/FileError.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/ProfileDocumentError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace quillon;
using namespace quillon::core;
using nlohmann::json;

namespace {

LogSelectorProfile decode(const std::string& document) {
    return LogSelectorProfile::fromDocument(document);
}

json encoded(const LogSelectorProfile& p) {
    return json::parse(p.documentBytes());
}

// The key path of the error the document fails with, or "<no error>".
std::string failurePath(const std::string& document) {
    try {
        decode(document);
    } catch (const ProfileDocumentError& e) {
        return e.keyPath();
    }
    return "<no error>";
}

void expectKeysSorted(const nlohmann::ordered_json& v, const std::string& path) {
    if (v.is_object()) {
        std::string previous;
        for (auto it = v.begin(); it != v.end(); ++it) {
            EXPECT_LT(previous, it.key()) << "at " << path;
            previous = it.key();
            expectKeysSorted(it.value(), path + "." + it.key());
        }
    } else if (v.is_array()) {
        for (const auto& element : v)
            expectKeysSorted(element, path + "[]");
    }
}

std::string withField(const std::string& fieldMembers) {
    return R"({"name":"P","fields":[{"key":"a","label":"A","kind":"text"},{)" + fieldMembers + "}]}";
}

TEST(ProfileDocument, MinimalDocumentTakesTheDefaults) {
    const auto p = decode(R"({"name": "Interview B"})");
    EXPECT_EQ(p.id, "interview-b");
    EXPECT_EQ(p.name, "Interview B");
    EXPECT_EQ(p.version, 1);
    EXPECT_FALSE(p.isBuiltin);
    EXPECT_TRUE(p.fields.empty() && p.bindings.empty() && p.codeLayers.empty() && p.lookupTables.empty());
    EXPECT_FALSE(p.description || p.aiContext || p.displayNameTemplate || p.fileNameTemplate || p.updatedAt);

    EXPECT_EQ(decode(R"({"name":"Named","id":""})").id, "");
    EXPECT_EQ(decode(R"({"name":"Named","id":null})").id, "named"); // null reads as missing
    EXPECT_EQ(decode(R"({"name":"Named","id":"My ID!"})").id, "my-id");
}

TEST(ProfileDocument, LenientKeysAndStrictOnes) {
    const auto p =
        decode(R"({"name":"P","fileNameTemplate":12,"displayNameTemplate":["x"],"updatedAt":"soon"})");
    EXPECT_FALSE(p.fileNameTemplate || p.displayNameTemplate || p.updatedAt);
    EXPECT_EQ(decode(R"({"name":"P","updatedAt":1700000000})").updatedAt, 1700000000.0);

    const struct {
        const char* document;
        const char* path;
    } failures[] = {
        {R"({"id":"x"})", "name"},
        {R"({"name":null})", "name"},
        {R"({"name":"P","version":"2"})", "version"},
        {R"({"name":"P","version":1.5})", "version"},
        {R"({"name":"P","isBuiltin":"yes"})", "isBuiltin"},
        {R"({"name":"P","description":3})", "description"},
        {R"({"name":"P","fields":{}})", "fields"},
        {R"([])", ""},
        {R"({"name":"P","bindings":[{"layer":"shift","key":"a"},{"layer":"Shift","key":"b"}]})",
         "bindings[1].layer"},
        {R"({"name":"P","bindings":[{"layer":"base"}]})", "bindings[0].key"},
        {R"({"name":"P","bindings":[{"layer":"base","key":"a","actions":[{"kind":"stamp"}]}]})",
         "bindings[0].actions[0].fieldKey"},
        {R"({"name":"P","bindings":[{"layer":"base","key":"a","actions":[{"kind":"erase","fieldKey":"x"}]}]})",
         "bindings[0].actions[0].kind"},
        {R"({"name":"P","codeLayers":[{"layer":"shift","fieldKey":"players"}]})",
         "codeLayers[0].lookupTableID"},
        {R"({"name":"P","lookupTables":[{"id":"t"}]})", "lookupTables[0].name"},
        {R"({"name":"P","lookupTables":[{"name":"T","rows":[{"a":"1"},{"a":2}]}]})",
         "lookupTables[0].rows[1].a"},
        {R"({"name":"P","lookupTables":[{"name":"T","detailColumns":["a",null]}]})",
         "lookupTables[0].detailColumns[1]"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(failurePath(f.document), f.path) << f.document;
}

TEST(ProfileDocument, OneBadFieldFailsTheWholeDocument) {
    const struct {
        std::string document;
        const char* path;
    } failures[] = {
        {withField(R"("key":"b","label":"B","kind":"text","target":"clip_name")"), "fields[1].target"},
        {withField(R"("key":"b","label":"B")"), "fields[1].kind"},
        {withField(R"("key":"b","kind":"text")"), "fields[1].label"},
        {withField(R"("label":"B","kind":"text")"), "fields[1].key"},
        {withField(R"("key":"b","label":"B","kind":"select","options":["a",1])"), "fields[1].options[1]"},
        {withField(R"("key":"b","label":"B","kind":"text","synonyms":{"a":"b"})"), "fields[1].synonyms.a"},
        {withField(R"("key":"b","label":"B","kind":"text","ai_suggestable":1)"), "fields[1].ai_suggestable"},
        {withField(R"("key":"b","label":"B","kind":7)"), "fields[1].kind"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(failurePath(f.document), f.path) << f.document;
    // An unknown kind is read as text.
    const auto p = decode(withField(R"("key":"b","label":"B","kind":"timecode","order":1)"));
    EXPECT_EQ(p.fields[1].kind, FieldKind::text);
    EXPECT_EQ(p.fields[1].target, FieldTarget::note);
}

TEST(ProfileDocument, FieldDefaultsAreLeftOutAndFilledBackIn) {
    const auto p = decode(R"({"name":"P","fields":[{"key":"Shot Size","label":"Shot","kind":"select"}]})");
    ASSERT_EQ(p.fields.size(), 1u);
    const FieldDef& f = p.fields[0];
    EXPECT_EQ(f.key, "shot-size");
    EXPECT_EQ(f.target, FieldTarget::logField);
    EXPECT_TRUE(f.aiSuggestable);
    EXPECT_FALSE(f.aiAllowNewValues);
    const json field = encoded(p)["fields"][0];
    EXPECT_EQ(
        field,
        json::parse(R"({"key":"shot-size","kind":"select","label":"Shot","order":0,"target":"log_field"})"));

    LogSelectorProfile q(
        {.name = "Q",
         .fields = {FieldDef({.key = "t", .label = "T", .kind = FieldKind::text, .aiAllowNewValues = false}),
                    FieldDef({.key = "s",
                              .label = "S",
                              .kind = FieldKind::select,
                              .order = 1,
                              .aiAllowNewValues = true})}});
    const json fields = encoded(q)["fields"];
    EXPECT_EQ(fields[0]["ai_allow_new_values"], false);
    EXPECT_EQ(fields[1]["ai_allow_new_values"], true);
    EXPECT_EQ(decode(q.documentBytes()), q);

    const auto trimmed =
        decode(withField(R"("key":"b","label":"B","kind":"text","standard_property":"  dc:rights\n")"));
    EXPECT_EQ(trimmed.fields[1].standardProperty, "dc:rights");
    const auto blank = decode(withField(R"("key":"b","label":"B","kind":"text","standard_property":"   ")"));
    EXPECT_FALSE(blank.fields[1].standardProperty.has_value());
}

TEST(ProfileDocument, BindingsReadTheOlderSingleActionForm) {
    const auto older = decode(
        R"({"name":"P","bindings":[{"layer":"base","key":"  F ","action":{"kind":"stamp","fieldKey":"Shot Size","value":"CU"}}]})");
    ASSERT_EQ(older.bindings.size(), 1u);
    EXPECT_EQ(older.bindings[0].key, "f");
    ASSERT_EQ(older.bindings[0].actions.size(), 1u);
    EXPECT_EQ(older.bindings[0].actions[0].fieldKey, "Shot Size"); // only constructors slug it
    const json written = encoded(older)["bindings"][0];
    EXPECT_FALSE(written.contains("action"));
    EXPECT_EQ(written["actions"].size(), 1u);

    const auto both = decode(
        R"({"name":"P","bindings":[{"layer":"base","key":"f","actions":[],"action":{"kind":"stamp","fieldKey":"x"}}]})");
    EXPECT_TRUE(both.bindings[0].actions.empty());
    const auto none = decode(R"({"name":"P","bindings":[{"layer":"base","key":"f"}]})");
    EXPECT_TRUE(none.bindings[0].actions.empty());
}

TEST(ProfileDocument, LookupTablesFillMissingColumnsWithEmptyText) {
    const auto p = decode(R"({"name":"P","lookupTables":[{"id":"","name":"Codes A"},{"name":"Named"}]})");
    EXPECT_EQ(p.lookupTables[0].id, "codes-a");
    EXPECT_EQ(p.lookupTables[1].id, "named");
    EXPECT_EQ(p.lookupTables[0].codeColumn, "");
    const json table = encoded(p)["lookupTables"][0];
    EXPECT_EQ(table, json::parse(R"({"codeColumn":"","id":"codes-a","name":"Codes A","valueColumn":""})"));
}

TEST(ProfileDocument, FullProfileRoundTripsWithSortedKeys) {
    LogSelectorProfile p(
        {.id = "Full Profile",
         .name = "Full Profile",
         .description = "d",
         .aiContext = "ctx",
         .version = 3,
         .fields =
             {FieldDef({.key = "players",
                        .label = "Players",
                        .kind = FieldKind::players,
                        .order = 1,
                        .rosterBound = true,
                        .mirrorToTags = true,
                        .lookupTableID = "roster",
                        .hint = "who",
                        .synonyms = {{"Ann", {"A.", "Annie"}}},
                        .aiSuggestable = false,
                        .confirmRequired = true,
                        .aiGuidance = "names only",
                        .standardProperty = "Iptc4xmpExt:PersonInImage"}),
              FieldDef({.key = "shot", .label = "Shot", .kind = FieldKind::select, .options = {"WS", "CU"}})},
         .bindings = {KeyBinding(ModifierLayer::base, "w", BindingAction::stamp("shot", "WS")),
                      KeyBinding(ModifierLayer::shift, "p",
                                 {BindingAction::codeReplace("players", "roster"),
                                  BindingAction::keyword("keywords", "k")})},
         .codeLayers = {CodeLayer(ModifierLayer::shift, "players", "roster")},
         .lookupTables = {LookupTable({.id = "roster",
                                       .name = "Roster",
                                       .codeColumn = "jersey",
                                       .valueColumn = "first",
                                       .detailColumns = {"pos"},
                                       .nameColumns = {"last"},
                                       .rows = {{{"jersey", "7"}, {"first", "Ann"}, {"last", "Lee"}}},
                                       .rosterID = "r1"})},
         .displayNameTemplate = "{shot}",
         .fileNameTemplate = "{players}",
         .updatedAt = 1700000000.25});
    const std::string bytes = p.documentBytes();
    const auto back = decode(bytes);
    EXPECT_EQ(back, p);
    EXPECT_EQ(back.documentBytes(), bytes);

    // Keys sorted at every level, in the order they stand in the text.
    expectKeysSorted(nlohmann::ordered_json::parse(bytes), "");
    EXPECT_LT(bytes.find("\"aiContext\""), bytes.find("\"bindings\""));
    EXPECT_LT(bytes.find("\"ai_guidance\""), bytes.find("\"hint\""));
    EXPECT_NE(bytes.find('\n'), std::string::npos); // pretty-printed
}

TEST(ProfileDocument, FileErrorsNameTheFileAndTheFault) {
    test::TempDir dir;
    const fs::path file = dir / "bad.quillprofile";
    {
        std::ofstream out(file);
        out << R"({"name":"P","fields":[{"key":"a","label":"A","kind":"text","target":"clip_name"}]})";
    }
    try {
        LogSelectorProfile::read(file);
        FAIL() << "an invalid target must refuse the document";
    } catch (const ProfileDocumentError& e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_EQ(e.keyPath(), "fields[0].target");
        const std::string what = e.what();
        EXPECT_NE(what.find(file.string()), std::string::npos) << what;
        EXPECT_NE(what.find("clip_name"), std::string::npos) << what;
    }

    {
        std::ofstream out(file);
        out << R"({"name": "P",)";
    }
    EXPECT_THROW(LogSelectorProfile::read(file), ProfileDocumentError);
    EXPECT_THROW(LogSelectorProfile::read(dir / "missing.quillprofile"), FileError);
    EXPECT_THROW(decode("{\"name\":\"\xFF\"}"), ProfileDocumentError); // not UTF-8
    // Deep nesting is refused, not a stack overflow.
    std::string deep = R"({"name":"P","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(decode(deep), ProfileDocumentError);
}

TEST(ProfileDocument, WriteIsAtomicAndReadsBack) {
    test::TempDir dir;
    const fs::path file = dir / "p.quillprofile";
    const LogSelectorProfile p({.name = "Written", .updatedAt = 12.5});
    p.write(file);
    EXPECT_EQ(LogSelectorProfile::read(file), p);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProfileDocument, LookupHitJson) {
    const LookupHit full{"Ann Lee", "7", "QB"};
    EXPECT_EQ(json(full).get<LookupHit>(), full);
    const LookupHit bare{"Ann", std::nullopt, std::nullopt};
    EXPECT_EQ(json(bare), json::parse(R"({"value":"Ann"})"));
    EXPECT_THROW(json::parse(R"({"code":"7"})").get<LookupHit>(), ProfileDocumentError);
}

} // namespace
