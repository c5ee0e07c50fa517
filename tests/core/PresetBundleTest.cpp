#include "core/palette/PresetBundle.h"
#include "core/palette/ProfileDocumentError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace quillon;
using namespace quillon::core;
using nlohmann::json;

namespace {

TEST(PresetBundle, MinimalBundleTakesTheDefaults) {
    const auto b = PresetBundle::fromDocument(R"({"name":"N","version":1})");
    EXPECT_EQ(b, PresetBundle("N", 1, std::nullopt, false, {}));
    const auto nulls = PresetBundle::fromDocument(
        R"({"name":"N","version":2,"description":null,"shortcuts":null,"isBuiltin":null})");
    EXPECT_EQ(nulls, PresetBundle("N", 2, std::nullopt, false, {}));
}

TEST(PresetBundle, BadBundlesFailWhole) {
    const struct {
        const char* document;
        const char* path;
    } failures[] = {
        {R"({"name":"N"})", "version"},
        {R"({"version":1})", "name"},
        {R"({"name":"N","version":"1"})", "version"},
        {R"({"name":"N","version":1,"isBuiltin":"no"})", "isBuiltin"},
        {R"({"name":"N","version":1,"shortcuts":{"1":{"tags":["a",2]}}})", "shortcuts.1.tags[1]"},
        {R"({"name":"N","version":1,"shortcuts":{"1":{"rating":"4"}}})", "shortcuts.1.rating"},
        {R"({"name":"N","version":1,"shortcuts":{"1":"tag"}})", "shortcuts.1"},
    };
    for (const auto& f : failures) {
        try {
            PresetBundle::fromDocument(f.document);
            ADD_FAILURE() << "accepted: " << f.document;
        } catch (const ProfileDocumentError& e) {
            EXPECT_EQ(e.keyPath(), f.path) << f.document;
        }
    }
}

TEST(PresetBundle, ActionsMergeTagAndTagsAndWriteTagsOnly) {
    const auto b = PresetBundle::fromDocument(R"({"name":"N","version":1,"shortcuts":{
        "1":{"tag":"A","tags":["B","C","A"],"rating":4,"color":"red","other":true},
        "2":{"tag":"solo"},
        "3":{"tags":["x"]},
        "4":{}}})");
    EXPECT_EQ(b.action("1"), PresetAction({"A", "B", "C", "A"}, 4, "red"));
    EXPECT_EQ(b.action("2"), PresetAction("solo"));
    EXPECT_EQ(b.action("3"), PresetAction(std::vector<std::string>{"x"}, std::nullopt, std::nullopt));
    EXPECT_EQ(b.action("4"), PresetAction());
    EXPECT_FALSE(b.action("5").has_value());

    const json written = json::parse(b.documentBytes());
    EXPECT_EQ(written["shortcuts"]["1"],
              json::parse(R"({"tags":["A","B","C","A"],"rating":4,"color":"red"})"));
    EXPECT_EQ(written["shortcuts"]["4"], json::object());
    EXPECT_EQ(PresetBundle::fromDocument(b.documentBytes()), b);
}

TEST(PresetBundle, WritingLeavesOutOnlyTheDescription) {
    const PresetBundle b("N", 1, std::nullopt, false, {});
    const json written = json::parse(b.documentBytes());
    EXPECT_EQ(written, json::parse(R"({"name":"N","version":1,"shortcuts":{},"isBuiltin":false})"));
}

TEST(PresetBundle, ShortcutLookupIsExactButCanonical) {
    const PresetBundle b("N", 1, std::nullopt, false,
                         {{"a", PresetAction("x")}, {"\u00E9", PresetAction("y")}});
    EXPECT_FALSE(b.action("A").has_value());
    EXPECT_EQ(b.action("e\u0301"), PresetAction("y"));
}

TEST(PresetBundle, FilesReadBackAndNameTheFileOnError) {
    test::TempDir dir;
    const auto file = dir / "Old.quillbundle";
    const PresetBundle b("Old", 3, "desc", true, {{"1", PresetAction({"t"}, 2, std::nullopt)}});
    b.write(file);
    EXPECT_EQ(PresetBundle::read(file), b);

    std::ofstream(dir / "bad.quillbundle") << R"({"name":"N"})";
    try {
        PresetBundle::read(dir / "bad.quillbundle");
        FAIL() << "a bundle without a version must fail";
    } catch (const ProfileDocumentError& e) {
        EXPECT_EQ(e.file(), dir / "bad.quillbundle");
        EXPECT_NE(std::string(e.what()).find("bad.quillbundle"), std::string::npos);
    }
}

} // namespace
