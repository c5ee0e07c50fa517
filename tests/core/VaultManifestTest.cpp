#include "core/projects/VaultManifest.h"
#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/subjects/SubjectAnchor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::TempDir;
using Json = nlohmann::json;

namespace {

LogSelectorProfile profile(std::string id, std::optional<double> updated, bool builtin = false) {
    LogSelectorProfile p;
    p.id = std::move(id);
    p.name = "Profile " + p.id;
    p.updatedAt = updated;
    p.isBuiltin = builtin;
    return p;
}

VaultManifest::Roster roster(std::string id, double updated, std::string name = "Team") {
    VaultManifest::Roster r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.updatedAt = unixTime(updated);
    r.entries = {{7, "Ana", std::string("GK")}, {10, "Bo", std::nullopt}};
    return r;
}

SubjectAnchor anchor(std::string id, double updated, bool deleted = false, std::string model = "m",
                     double created = 1) {
    return SubjectAnchor(id, "E1", std::nullopt, 0, 0, 0, 1, 1, "positive", std::move(model), 1, false, "",
                         deleted, unixTime(created), unixTime(updated));
}

Entity entity(std::string id, double updated) {
    return Entity(id, "person", "Name " + id, {}, "", std::nullopt, false, unixTime(1), unixTime(updated));
}

// ---- reading --------------------------------------------------------------------------------------

class VaultFile : public ::testing::Test {
protected:
    fs::path file() const { return VaultManifest::url(dir.path()); }
    void put(const std::string& bytes) const {
        fs::create_directories(file().parent_path());
        atomicWriteFile(file(), bytes);
    }
    TempDir dir;
};

TEST_F(VaultFile, WhatIsNotAJsonObjectReadsAsNone) {
    EXPECT_EQ(VaultManifest::url("/media/me/Card"), fs::path("/media/me/Card/.quillon/vault.json"));
    EXPECT_FALSE(VaultManifest::read(file()));
    for (const char* bytes : {"", "[1,2]", "not json", "\"text\""}) {
        put(bytes);
        EXPECT_FALSE(VaultManifest::read(file())) << bytes;
        EXPECT_FALSE(VaultManifest::load(file()).unreadable) << bytes;
    }
}

TEST_F(VaultFile, AnEmptyObjectReadsAsDefaults) {
    put("{}");
    const auto m = VaultManifest::read(file());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->formatVersion, 1);
    EXPECT_EQ(unixSeconds(m->updatedAt), 0);
    EXPECT_FALSE(m->generator);
    EXPECT_TRUE(m->profiles.empty() && m->rosters.empty() && m->entities.empty() &&
                m->subjectAnchors.empty());
    EXPECT_TRUE(m->modelRegistry.empty());
}

TEST_F(VaultFile, DamageCostsOnlyWhatIsDamaged) {
    Json good = profile("good", 5);
    Json anchorJson = anchor("A1", 3);
    put(Json{{"format_version", 2},
             {"updated_at", "yesterday"},
             {"generator", 12},
             {"profiles", Json::array({good, Json{{"id", "bad"}}})},
             {"entities", 5},
             {"subject_anchors", Json::array({anchorJson, Json{{"entity_id", "e"}}})},
             {"model_registry", Json{{"ocr", "builtin.ocr"}, {"transcription", 3}}},
             {"rosters",
              Json::array({
                  Json{{"id", "r1"}, {"name", "Team"}, {"team", 5}}, // dropped
                  Json{{"id", "r2"},
                       {"name", "Keeps good entries"},
                       {"updated_at", 9.5},
                       {"entries",
                        Json::array({Json{{"number", 7}, {"name", "Ana"}}, Json{{"number", 8}}, // no name
                                     Json{{"number", 9}, {"name", "Cy"}, {"position", 1}},
                                     Json{{"number", 10.0}, {"name", "Di"}, {"position", "FW"}}})}},
                  Json{{"id", "r3"}, {"name", "No list"}, {"entries", "x"}},
                  Json{{"name", "no id"}},
              })}}
            .dump());
    const auto m = VaultManifest::read(file());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->formatVersion, 2);
    EXPECT_EQ(unixSeconds(m->updatedAt), 0);
    EXPECT_FALSE(m->generator);
    ASSERT_EQ(m->profiles.size(), 1u);
    EXPECT_EQ(m->profiles[0].id, "good");
    EXPECT_TRUE(m->entities.empty());
    ASSERT_EQ(m->subjectAnchors.size(), 1u);
    EXPECT_EQ(m->subjectAnchors[0].id, "a1");
    EXPECT_TRUE(m->modelRegistry.empty()); // one value that is not text: the map is of the wrong type
    ASSERT_EQ(m->rosters.size(), 2u);
    EXPECT_EQ(m->rosters[0].id, "r2");
    EXPECT_EQ(unixSeconds(m->rosters[0].updatedAt), 9.5);
    EXPECT_EQ(unixSeconds(m->rosters[0].createdAt), 0);
    ASSERT_EQ(m->rosters[0].entries.size(), 2u); // the bad entries alone are dropped
    EXPECT_EQ(m->rosters[0].entries[0], (VaultManifest::Roster::Entry{7, "Ana", std::nullopt}));
    EXPECT_EQ(m->rosters[0].entries[1], (VaultManifest::Roster::Entry{10, "Di", std::string("FW")}));
    EXPECT_EQ(m->rosters[1].id, "r3");
    EXPECT_TRUE(m->rosters[1].entries.empty());
}

// ---- writing --------------------------------------------------------------------------------------

TEST_F(VaultFile, WritesSortedKeysWithSlashesAsTheyAreAndReadsBack) {
    VaultManifest m;
    m.updatedAt = unixTime(1700000000.5);
    m.profiles = {profile("p1", 3)};
    m.rosters = {roster("r", 4)};
    m.entities = {entity("e", 2)};
    m.subjectAnchors = {anchor("a", 1)};
    m.modelRegistry = {{"ocr", "engine/one"}};
    m.write(file());

    const std::string text = readFile(file());
    EXPECT_NE(text.find("engine/one"), std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_EQ(text.find("\"generator\""), std::string::npos);
    EXPECT_NE(text.find('\n'), std::string::npos);
    const auto parsed = json::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(json::encodePretty(*parsed), text); // keys sorted at every level
    for (const char* key : {"format_version", "updated_at", "profiles", "rosters", "entities",
                            "subject_anchors", "model_registry"})
        EXPECT_TRUE(parsed->contains(key)) << key;
    EXPECT_EQ(VaultManifest::read(file()), m);

    m.generator = "Quillon 1.0";
    m.profiles.clear();
    m.modelRegistry.clear();
    m.write(file());
    const auto again = json::parse(readFile(file()));
    EXPECT_EQ((*again)["generator"], "Quillon 1.0");
    EXPECT_EQ((*again)["profiles"], Json::array());
    EXPECT_EQ((*again)["model_registry"], Json::object());
}

TEST_F(VaultFile, ADamagedFileIsReplacedButAnUnreadableOneIsNever) {
    put("{not json");
    VaultManifest m;
    m.rosters = {roster("r", 1)};
    m.write(file());
    EXPECT_EQ(VaultManifest::read(file()), m);

    // A file whose bytes cannot be read (here a symbolic link that loops) is there, but unseen: it must
    // not be replaced, whatever the reader made of it.
    fs::remove(file());
    fs::create_symlink(file().filename(), file());
    const auto loaded = VaultManifest::load(file());
    EXPECT_TRUE(loaded.unreadable);
    EXPECT_FALSE(loaded.manifest);
    EXPECT_FALSE(VaultManifest::read(file()));
    EXPECT_THROW(m.write(file()), FileError);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));

    // A folder in its place is unreadable as well.
    fs::remove(file());
    fs::create_directory(file());
    EXPECT_TRUE(VaultManifest::load(file()).unreadable);
    EXPECT_THROW(m.write(file()), FileError);
}

TEST_F(VaultFile, NonFiniteNumbersAreNotWritten) {
    put("{\"rosters\":[]}");
    VaultManifest m;
    m.subjectAnchors = {anchor("a", 1)};
    m.subjectAnchors[0].bboxX = std::numeric_limits<double>::infinity();
    EXPECT_ANY_THROW(m.write(file()));
    EXPECT_EQ(readFile(file()), "{\"rosters\":[]}");
}

// ---- merging --------------------------------------------------------------------------------------

TEST(VaultManifestMerge, ProfilesAndRostersTakeTheStrictlyNewerWhole) {
    const auto profiles = VaultManifest::mergedProfiles(
        {profile("b", 5), profile("a", std::nullopt), profile("c", 2), profile("d", std::nullopt)},
        {profile("b", 5), profile("a", 0.5), profile("c", 1), profile("d", std::nullopt)});
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].id, "a");
    EXPECT_EQ(profiles[0].updatedAt, 0.5); // any positive time beats a missing one
    EXPECT_EQ(profiles[1].name, "Profile b");
    EXPECT_EQ(profiles[2].updatedAt, 2);
    EXPECT_EQ(profiles[3].updatedAt, std::nullopt);

    auto local = roster("r", 5, "Local");
    auto diskSame = roster("r", 5, "Disk");
    EXPECT_EQ(VaultManifest::mergedRosters({local}, {diskSame})[0].name, "Local");
    auto diskNewer = roster("r", 6, "Disk");
    diskNewer.entries.clear();
    EXPECT_EQ(VaultManifest::mergedRosters({local}, {diskNewer})[0], diskNewer);
}

TEST(VaultManifestMerge, MergedManifestCombinesLocalAndDisk) {
    VaultManifest disk;
    disk.updatedAt = unixTime(1);
    disk.generator = "other";
    disk.formatVersion = 3;
    disk.profiles = {profile("shared", 10)};
    disk.entities = {entity("e1", 5), entity("e2", 5)};
    disk.subjectAnchors = {anchor("a1", 5, true)};
    disk.modelRegistry = {{"a", "disk-a"}, {"b", "disk-b"}};

    const auto before = std::chrono::system_clock::now();
    const auto m =
        VaultManifest::merged({profile("builtin", 99, true), profile("shared", 4), profile("mine", 1)},
                              {roster("r", 1)}, {entity("e1", 9)}, {anchor("a1", 5), anchor("a2", 1)},
                              {{"b", "local-b"}, {"c", "local-c"}}, {"a", "c"}, disk, std::string("me"));
    EXPECT_EQ(m.formatVersion, 1);
    EXPECT_EQ(m.generator, "me");
    EXPECT_GE(unixSeconds(m.updatedAt), std::chrono::duration<double>(before.time_since_epoch()).count() - 1);
    ASSERT_EQ(m.profiles.size(), 2u);
    EXPECT_EQ(m.profiles[0].id, "mine");
    EXPECT_EQ(m.profiles[1].updatedAt, 10);
    ASSERT_EQ(m.entities.size(), 2u);
    EXPECT_EQ(unixSeconds(m.entities[0].updatedAt), 9);
    ASSERT_EQ(m.subjectAnchors.size(), 2u);
    EXPECT_TRUE(m.subjectAnchors[0].deleted); // at equal times the tombstone wins
    EXPECT_EQ(m.modelRegistry, (std::map<std::string, std::string>{{"b", "local-b"}, {"c", "local-c"}}));
    EXPECT_EQ(m.rosters.size(), 1u);

    // Without a disk manifest, a built-in profile still stays out.
    const auto fresh =
        VaultManifest::merged({profile("builtin", 1, true)}, {}, {}, {}, {}, {}, std::nullopt, std::nullopt);
    EXPECT_TRUE(fresh.profiles.empty());
}

TEST(VaultManifestMerge, ProfilesToImportAreNewOrNewer) {
    const std::vector<LogSelectorProfile> manifest{profile("z", 1), profile("a", 5), profile("b", 3),
                                                   profile("c", std::nullopt)};
    std::vector<std::string> ids;
    for (const auto& p : VaultManifest::profilesToImport({}, manifest))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "b", "c"}));
    ids.clear();
    for (const auto& p : VaultManifest::profilesToImport(
             {profile("a", 5), profile("b", 2), profile("c", std::nullopt), profile("z", 0), profile("z", 2)},
             manifest))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b"}));
}

// ---- subject anchors ------------------------------------------------------------------------------

TEST(SubjectAnchor, ReadsLenientlyWithLowerCasedIds) {
    const auto a = Json{{"id", "ABC"}, {"entity_id", "ENT"}}.get<SubjectAnchor>();
    EXPECT_EQ(a, SubjectAnchor("abc", "ent", std::nullopt, 0, 0, 0, 1, 1, "positive", "", 0, false, "", false,
                               {}, {}));
    const auto b = Json{{"id", "x"},          {"entity_id", "e"},           {"pending", "yes"},
                        {"t_ms", "12"},       {"created_at", "2024-01-01"}, {"bbox_w", 0.5},
                        {"updated_at", 12.25}}
                       .get<SubjectAnchor>();
    EXPECT_FALSE(b.pending);
    EXPECT_EQ(b.tMs, 0);
    EXPECT_EQ(b.bboxW, 0.5);
    EXPECT_EQ(unixSeconds(b.createdAt), 0);
    EXPECT_EQ(unixSeconds(b.updatedAt), 12.25);
    const Json noEntity = {{"id", "x"}};
    const Json numericID = {{"id", 1}, {"entity_id", "e"}};
    EXPECT_THROW((void)noEntity.get<SubjectAnchor>(), std::exception);
    EXPECT_THROW((void)numericID.get<SubjectAnchor>(), std::exception);

    const Json plain = anchor("a", 1);
    for (const char* key : {"pending", "source", "deleted", "asset_id"})
        EXPECT_FALSE(plain.contains(key)) << key;
    auto full = anchor("a", 1, true);
    full.pending = true;
    full.source = std::string(SubjectAnchor::sourceMarquee);
    full.assetID = "/x.mov";
    EXPECT_EQ(Json(full).get<SubjectAnchor>(), full);
}

TEST(SubjectAnchor, PredicatesCompareExactly) {
    auto a = anchor("a", 1);
    EXPECT_TRUE(a.isPositive());
    EXPECT_TRUE(a.rendersAsPresence(false));
    a.pending = true;
    EXPECT_FALSE(a.isPositive());
    EXPECT_TRUE(a.isPendingProposal());
    EXPECT_FALSE(a.rendersAsPresence(false));
    EXPECT_TRUE(a.rendersAsPresence(true));
    a.pending = false;
    a.polarity = "negative";
    EXPECT_TRUE(a.isNegative());
    EXPECT_FALSE(a.rendersAsPresence(true));
    a.polarity = "Negative"; // neither positive nor negative, but shown
    EXPECT_FALSE(a.isNegative());
    EXPECT_FALSE(a.isPositive());
    EXPECT_TRUE(a.rendersAsPresence(false));
    a.source = "vlm-grounded";
    EXPECT_TRUE(a.isAIGrounded());
    a.deleted = true;
    EXPECT_FALSE(a.rendersAsPresence(true));
}

TEST(SubjectAnchor, MergeIsSymmetric) {
    const auto live100 = anchor("a", 100);
    const auto dead90 = anchor("a", 90, true);
    const auto dead100 = anchor("a", 100, true);
    EXPECT_EQ(SubjectAnchor::merged(live100, dead90), live100);
    EXPECT_EQ(SubjectAnchor::merged(dead90, live100), live100);
    EXPECT_TRUE(SubjectAnchor::merged(live100, dead100).deleted);
    EXPECT_TRUE(SubjectAnchor::merged(dead100, live100).deleted);

    const auto modelA = anchor("a", 5, false, "alpha");
    const auto modelB = anchor("a", 5, false, "beta");
    EXPECT_EQ(SubjectAnchor::merged(modelA, modelB).model, "alpha");
    EXPECT_EQ(SubjectAnchor::merged(modelB, modelA).model, "alpha");

    const auto early = anchor("a", 5, false, "m", 1);
    const auto late = anchor("a", 5, false, "m", 3);
    EXPECT_EQ(unixSeconds(SubjectAnchor::merged(late, early).createdAt), 1);
    EXPECT_EQ(unixSeconds(SubjectAnchor::merged(early, late).createdAt), 1);

    const auto list =
        SubjectAnchor::mergedAnchors({anchor("b", 1), anchor("A", 1)}, {anchor("c", 1), anchor("a", 2)});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(unixSeconds(list[0].updatedAt), 2);
    EXPECT_EQ(list[2].id, "c");
    EXPECT_TRUE(SubjectAnchor::mergedAnchors({}, {}).empty());
}

} // namespace
