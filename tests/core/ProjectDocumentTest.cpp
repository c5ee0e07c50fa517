#include "core/projects/ClipProject.h"
#include "core/platform/FileIO.h"
#include "core/common/Log.h"
#include "core/projects/ProjectError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <mutex>

namespace fs = std::filesystem;
using namespace quillon::core;
using Json = nlohmann::json;
using quillon::test::TempDir;

namespace {

class LogLines {
public:
    LogLines() {
        previous_ = log::setObserver([this](log::Level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogLines() { log::setObserver(previous_); }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    log::Observer previous_;
};

ProjectMember member(std::string id, std::string key, std::optional<std::string> pin = {},
                     bool deleted = false) {
    return ProjectMember(id, std::nullopt, "/v/" + id, std::move(key), std::nullopt, std::move(pin), deleted,
                         {}, {});
}

std::optional<ClipProject> decode(const char* text) {
    return ClipProject::decode(text);
}

ClipProject sample() {
    LogSelectorProfile::Init palette;
    palette.id = "pal";
    palette.name = "Palette";
    palette.updatedAt = 12.5;
    ProjectAIDigest digest{
        "Overview",   {{"Ch", "a", std::nullopt, "sum"}}, {{"Ana", 3, std::nullopt}}, {"t"}, {"7:Ana"}, "m",
        unixTime(9.5)};
    return ClipProject(ClipProject::Init{
        .id = "P-1",
        .name = "Game / day 1",
        .brief = ProjectBrief{"selects", 90.5, "16:9", "calm", std::vector<std::string>{"goal"},
                              std::vector<std::string>{}, digest},
        .author = "me",
        .deleted = false,
        .createdAt = unixTime(1700000000.123),
        .updatedAt = unixTime(1700000100.987654),
        .members = {ProjectMember("M1", "ck", "/media/u/Card/a.mov", "i", "note", "pin", false, unixTime(1.5),
                                  unixTime(2.5))},
        .sequences = std::vector<ClipSequence>{},
        .smartQuery = "tag:goal",
        .smartScope = "/media/u/Card",
        .parentID = "PARENT",
        .smartScopeWholeLibrary = true,
        .palette = LogSelectorProfile(palette),
        .subjects = std::vector<ProjectSubject>{ProjectSubject("S", "person", "Ana", "", JerseyBinding{7, {}},
                                                               {}, {}, false, unixTime(3), unixTime(4))},
        .preferredEngineFamily = "local",
        .suggestedTierEnabled = false,
        .suggestedTierThreshold = 0.75,
        .formatVersion = 1,
    });
}

} // namespace

TEST(ClipProject, InitialiserLowerCasesIds) {
    const ClipProject p = sample();
    EXPECT_EQ(p.id, "p-1");
    EXPECT_EQ(p.parentID, "parent");
    EXPECT_EQ(p.members[0].id, "m1");
    EXPECT_EQ(p.fieldClocks, std::nullopt);
    EXPECT_EQ(ClipProject(ClipProject::Init{.id = "x", .name = "n", .parentID = ""}).parentID, std::nullopt);
}

TEST(ClipProject, RoundTripIsExactAndBytesAreCanonical) {
    ClipProject p = sample();
    p.fieldClocks = ClipProject::FieldClocks{{"name", 1700000100.5}, {"unknown", 3}};
    const std::string bytes = ClipProject::encode(p);
    const auto back = ClipProject::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    EXPECT_EQ(ClipProject::encode(*back), bytes);
    // Pretty-printed, sorted keys, "/" as is.
    EXPECT_NE(bytes.find("\"name\" : \"Game / day 1\""), std::string::npos);
    EXPECT_LT(bytes.find("\"created_at\""), bytes.find("\"format_version\""));
    EXPECT_NE(bytes.find('\n'), std::string::npos);
}

TEST(ClipProject, RequiredAndStrictKeys) {
    EXPECT_FALSE(decode(R"([1,2])"));
    EXPECT_FALSE(decode(R"({"id":"a"})"));
    EXPECT_FALSE(decode(R"({"name":"a"})"));
    EXPECT_FALSE(decode(R"({"id":"a","name":"n","deleted":"yes"})"));
    EXPECT_FALSE(decode(R"({"id":"a","name":"n","author":5})"));
    EXPECT_FALSE(decode(R"({"id":1,"name":"n"})"));
    EXPECT_FALSE(decode("not json"));
    const auto p = decode(R"({"id":"ABC","name":"n","author":null,"deleted":null})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "abc");
    EXPECT_EQ(p->formatVersion, 1);
    EXPECT_FALSE(p->deleted);
}

TEST(ClipProject, LenientKeysFallBack) {
    const auto p = decode(R"({"id":"a","name":"n","format_version":"two","brief":5,"members":{"x":1},
        "sequences":"none","smart_query":3,"smart_scope":false,"parent_id":"","smart_scope_whole_library":"yes",
        "field_clocks":{"name":1,"brief":"x"},"palette":{"nope":true},"subjects":3,"preferred_engine_family":[],
        "suggested_tier_enabled":"1","suggested_tier_threshold":"0.8","created_at":"2024-01-01","zzz":1})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->formatVersion, 1);
    EXPECT_EQ(p->brief, std::nullopt);
    EXPECT_TRUE(p->members.empty());
    EXPECT_EQ(p->sequences, std::nullopt);
    EXPECT_EQ(p->smartQuery, std::nullopt);
    EXPECT_EQ(p->smartScope, std::nullopt);
    EXPECT_EQ(p->parentID, std::nullopt);
    EXPECT_EQ(p->smartScopeWholeLibrary, std::nullopt);
    EXPECT_EQ(p->fieldClocks, std::nullopt); // one bad value drops the whole map
    EXPECT_EQ(p->palette, std::nullopt);
    EXPECT_EQ(p->subjects, std::nullopt);
    EXPECT_EQ(p->preferredEngineFamily, std::nullopt);
    EXPECT_EQ(p->suggestedTierEnabled, std::nullopt);
    EXPECT_EQ(p->suggestedTierThreshold, std::nullopt);
    EXPECT_EQ(p->createdAt, UnixTime{});
    EXPECT_EQ(p->updatedAt, UnixTime{});

    const auto v2 = decode(R"({"id":"a","name":"n","format_version":2,"parent_id":"P1","sequences":[],
        "created_at":1700000000.25})");
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->formatVersion, 2);
    EXPECT_EQ(v2->parentID, "p1");
    EXPECT_EQ(v2->createdAt, unixTime(1700000000.25));
    EXPECT_EQ(v2->sequences, std::vector<ClipSequence>{});
    const Json written = Json::parse(ClipProject::encode(*v2));
    EXPECT_EQ(written.at("format_version"), 2);
    EXPECT_EQ(written.at("sequences"), Json::array());
}

TEST(ClipProject, MembersDecodeOneByOne) {
    const auto p = decode(R"({"id":"a","name":"n","members":[{"id":"M1"},{"id":5},{"id":"m3","pin_kind":4},
        {"id":"m4","note":7},{"id":"m5","order_key":"c","path_hint":"/x","deleted":true,"added_at":2.5}]})");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->members.size(), 3u);
    EXPECT_EQ(p->members[0].id, "m1");
    EXPECT_EQ(p->members[0].orderKey, "i");
    EXPECT_EQ(p->members[0].pathHint, "");
    EXPECT_EQ(p->members[1].id, "m3");
    EXPECT_EQ(p->members[1].pinKind, std::nullopt);
    EXPECT_EQ(p->members[2].id, "m5");
    EXPECT_TRUE(p->members[2].deleted);
    EXPECT_EQ(p->members[2].addedAt, unixTime(2.5));

    const auto seqs = decode(R"({"id":"a","name":"n","sequences":[{"id":"s"},{"id":"s2","name":"ok"}],
        "subjects":[{"id":"x","aliases":"one"},{"id":"y"}]})");
    ASSERT_TRUE(seqs);
    ASSERT_EQ(seqs->sequences->size(), 1u);
    EXPECT_EQ((*seqs->sequences)[0].id, "s2");
    ASSERT_EQ(seqs->subjects->size(), 1u);
    EXPECT_EQ((*seqs->subjects)[0].id, "y");
}

TEST(ClipProject, WritesOnlyAllowedKeys) {
    ClipProject p(ClipProject::Init{
        .id = "a", .name = "n", .smartScopeWholeLibrary = false, .suggestedTierEnabled = false});
    p.fieldClocks = ClipProject::FieldClocks{};
    const Json j = Json::parse(ClipProject::encode(p));
    for (const char* key :
         {"deleted", "smart_scope_whole_library", "field_clocks", "brief", "author", "sequences", "palette",
          "subjects", "smart_query", "parent_id", "suggested_tier_threshold"})
        EXPECT_FALSE(j.contains(key)) << key;
    for (const char* key : {"format_version", "id", "name", "created_at", "updated_at", "members"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j.at("suggested_tier_enabled"), false);
    EXPECT_EQ(j.at("members"), Json::array());
}

TEST(ClipProject, NonFiniteNumbersCannotBeWritten) {
    TempDir dir;
    const fs::path file = dir / "a.json";
    ClipProject p(ClipProject::Init{.id = "a", .name = "old"});
    p.write(file);
    const std::string before = readFile(file);
    p.name = "new";
    p.suggestedTierThreshold = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(p.write(file), ProjectError);
    EXPECT_EQ(readFile(file), before);
    p.suggestedTierThreshold.reset();
    p.createdAt = unixTime(std::numeric_limits<double>::infinity());
    EXPECT_THROW(ClipProject::encode(p), ProjectError);
}

TEST(ClipProject, BriefIsEmpty) {
    EXPECT_TRUE(ProjectBrief{}.isEmpty());
    EXPECT_TRUE((ProjectBrief{.mustInclude = std::vector<std::string>{}}).isEmpty());
    EXPECT_FALSE((ProjectBrief{.aspect = ""}).isEmpty());
    EXPECT_FALSE((ProjectBrief{.exclusions = std::vector<std::string>{"x"}}).isEmpty());
    const auto p = decode(R"({"id":"a","name":"n","brief":{"aspect":"","target_duration_seconds":"long",
        "must_include":["a",1],"ai_digest":{"chapters":[]}}})");
    ASSERT_TRUE(p && p->brief);
    EXPECT_EQ(p->brief->aspect, "");
    EXPECT_EQ(p->brief->targetDurationSeconds, std::nullopt);
    EXPECT_EQ(p->brief->mustInclude, std::nullopt);
    EXPECT_EQ(p->brief->aiDigest, std::nullopt);
    EXPECT_EQ(ProjectBrief::knownDeliverableTypes.front(), "selects");
}

TEST(ClipProject, AIDigestForm) {
    const Json j = sample().brief->aiDigest.value();
    EXPECT_EQ(j.at("jersey_pairs"), Json::array({"7:Ana"}));
    EXPECT_EQ(j.at("chapters")[0].at("from_clip"), "a");
    EXPECT_FALSE(j.at("chapters")[0].contains("to_clip"));
    EXPECT_EQ(j.at("entities")[0].at("clip_count"), 3);
    EXPECT_EQ(j.at("generated_at"), 9.5);
    const Json minimal = ProjectAIDigest{"only"};
    EXPECT_EQ(minimal.size(), 2u); // overview and generated_at
}

TEST(ClipProject, SuggestedTier) {
    const auto tier = [](std::optional<bool> enabled, std::optional<double> threshold) {
        ClipProject p(ClipProject::Init{
            .id = "a", .name = "n", .suggestedTierEnabled = enabled, .suggestedTierThreshold = threshold});
        const auto t = p.suggestedTier();
        return t ? std::optional<double>(t->threshold()) : std::nullopt;
    };
    EXPECT_EQ(tier(true, 0.3), 0.5);
    EXPECT_EQ(tier(true, 1.7), 1.0);
    EXPECT_EQ(tier(true, std::nullopt), 0.9);
    EXPECT_EQ(tier(true, 0.7), 0.7);
    EXPECT_EQ(tier(false, 0.7), std::nullopt);
    EXPECT_EQ(tier(std::nullopt, 0.7), std::nullopt);
}

TEST(ClipProject, DerivedViews) {
    ClipProject p(ClipProject::Init{
        .id = "a",
        .name = "n",
        .members = {member("m2", "b"), member("m3", "a"), member("m1", "a"), member("x", "0", "exclude"),
                    member("gone", "a", std::nullopt, true), member("p", "c", "pin"),
                    member("odd", "d", "other")},
    });
    const auto ids = [](const std::vector<ProjectMember>& ms) {
        std::vector<std::string> out;
        for (const auto& m : ms)
            out.push_back(m.id);
        return out;
    };
    EXPECT_EQ(ids(p.liveMembers()), (std::vector<std::string>{"x", "m1", "m3", "m2", "p", "odd"}));
    EXPECT_EQ(ids(p.livePins()), (std::vector<std::string>{"m1", "m3", "m2", "p", "odd"}));
    EXPECT_EQ(ids(p.liveExcludes()), (std::vector<std::string>{"x"}));
    p.sequences = std::vector<ClipSequence>{ClipSequence("s2", "", "draft", {}, false, unixTime(1), {}, {}),
                                            ClipSequence("s1", "", "draft", {}, false, unixTime(1), {}, {}),
                                            ClipSequence("s0", "", "draft", {}, true, unixTime(0), {}, {})};
    const auto seqs = p.liveSequences();
    ASSERT_EQ(seqs.size(), 2u);
    EXPECT_EQ(seqs[0].id, "s1");
}

TEST(ClipProject, ConvertToManual) {
    const UnixTime at = unixTime(500);
    ClipProject bin(ClipProject::Init{
        .id = "bin",
        .name = "n",
        .members = {member("p1", "c", "pin"), member("p2", "f", "pin"), member("ex", "a", "exclude")},
        .smartQuery = "q",
        .smartScope = "/s",
        .smartScopeWholeLibrary = true,
    });
    bin.convertToManual({{"k1", "/a"}, {std::nullopt, "/b"}}, at);
    EXPECT_FALSE(bin.isSmartBin());
    EXPECT_EQ(bin.smartScope, std::nullopt);
    EXPECT_EQ(bin.smartScopeWholeLibrary, true);
    EXPECT_EQ(bin.updatedAt, at);
    ASSERT_EQ(bin.members.size(), 5u);
    EXPECT_TRUE(bin.members[2].deleted);
    EXPECT_EQ(bin.members[2].updatedAt, at);
    EXPECT_EQ(bin.members[0].pinKind, "pin");
    EXPECT_EQ(bin.members[3].orderKey, "g");
    EXPECT_EQ(bin.members[3].assetContentKey, "k1");
    EXPECT_EQ(bin.members[4].orderKey, "h");
    EXPECT_EQ(bin.members[4].pathHint, "/b");
    EXPECT_EQ(bin.members[4].addedAt, at);

    ClipProject empty(ClipProject::Init{.id = "b2", .name = "n", .smartQuery = ""});
    EXPECT_TRUE(empty.isSmartBin());
    empty.convertToManual({{{}, "/1"}, {{}, "/2"}, {{}, "/3"}}, at);
    EXPECT_EQ(empty.members[0].orderKey, "i");
    EXPECT_EQ(empty.members[1].orderKey, "j");
    EXPECT_EQ(empty.members[2].orderKey, "k");
}

TEST(ClipProject, ReadCanonicalRefusesAnotherName) {
    TempDir dir;
    const std::string body = R"({"id":"ABC","name":"n"})";
    atomicWriteFile(dir / "abc.json", body);
    atomicWriteFile(dir / "ABC.json", body);
    atomicWriteFile(dir / "abd.json", body);
    EXPECT_EQ(ClipProject::readCanonical(dir / "abc.json")->id, "abc");
    EXPECT_TRUE(ClipProject::readCanonical(dir / "ABC.json"));
    LogLines log;
    EXPECT_FALSE(ClipProject::readCanonical(dir / "abd.json"));
    EXPECT_TRUE(ClipProject::read(dir / "abd.json")); // the plain read does not check the name
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "ClipProject: REFUSING abd.json \u2014 body id abc disagrees with the filename; a "
              "copied/renamed project file must not act for another project");
    EXPECT_FALSE(ClipProject::read(dir / "missing.json"));
}

TEST(ClipProject, FileLocations) {
    EXPECT_EQ(ClipProject::projectsDirectory("/media/u/Card"), fs::path("/media/u/Card/.quillon/projects"));
    EXPECT_EQ(ClipProject::url("/r", "ABC"), fs::path("/r/.quillon/projects/abc.json"));
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../x", "a/b", std::string("a\0b", 3)})
        EXPECT_EQ(ClipProject::url("/r", bad), std::nullopt) << bad;
    EXPECT_EQ(ClipProject::url("/r", "..."), fs::path("/r/.quillon/projects/....json"));
    EXPECT_EQ(ClipProject::url("/r", ".hidden"), fs::path("/r/.quillon/projects/.hidden.json"));
}

TEST(ClipProject, WriteCreatesFolders) {
    TempDir dir;
    const fs::path file = *ClipProject::url(dir.path(), "p");
    ClipProject(ClipProject::Init{.id = "p", .name = "n"}).write(file);
    EXPECT_EQ(ClipProject::readCanonical(file)->name, "n");
    EXPECT_FALSE(fs::exists(file.string() + ".octmp"));
}
