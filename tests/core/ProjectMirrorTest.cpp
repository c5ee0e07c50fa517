#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/projects/ProjectMirrorStore.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::ScopedXdg;
using quillon::test::TempDir;

namespace {

ClipProject project(std::string id, std::string name = "n", double updated = 10) {
    return ClipProject(
        ClipProject::Init{.id = std::move(id), .name = std::move(name), .updatedAt = unixTime(updated)});
}

class Mirror : public ::testing::Test {
protected:
    TempDir dir; // first: the store is made from it
    fs::path folder() const { return dir / "mirror"; }
    fs::path homesFile() const { return folder() / "homes.json"; }
    ProjectMirrorStore store{dir / "mirror"};
    ProjectHome card = ProjectHome::volume("/media/me/Card");
    ProjectHome other = ProjectHome::volume("/media/me/Other");

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder(), ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static void age(const fs::path& file) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
};

TEST(ProjectMirrorDefaults, LivesInTheApplicationFolder) {
    TempDir dir;
    ScopedXdg xdg(dir.path());
    EXPECT_EQ(ProjectMirrorStore::defaultDirectory(), ProjectHome::appSupportDirectory() / "project-mirror");
    EXPECT_EQ(ProjectMirrorStore().directory(), ProjectMirrorStore::defaultDirectory());
}

TEST_F(Mirror, MirrorsVolumeProjectsOnly) {
    store.mirror(project("app"), ProjectHome::appFolder);
    EXPECT_FALSE(fs::exists(folder()));

    store.mirror({project("b"), project("a")}, card);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.json", "b.json", "homes.json"}));
    const auto all = store.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (MirroredProject{project("a"), card}));
    EXPECT_EQ(all[1].project.id, "b");
    EXPECT_EQ(store.home("B"), card);
    EXPECT_EQ(store.project("A"), project("a"));
    EXPECT_FALSE(store.home("zzz"));
    // The copies are project files.
    EXPECT_EQ(ClipProject::readCanonical(folder() / "a.json"), project("a"));
}

TEST_F(Mirror, MergesIntoTheCopyAndSkipsUnchangedWrites) {
    const auto newer = project("p", "newer name", 20);
    const auto older = project("p", "older name", 5);
    store.mirror(newer, card);
    store.mirror(older, other);
    EXPECT_EQ(store.project("p"), ClipProject::merged(newer, older));
    EXPECT_EQ(store.home("p"), other); // the latest home is recorded

    const auto copyBefore = ClipProject::encode(*store.project("p"));
    age(folder() / "p.json");
    age(homesFile());
    const auto copyTime = fs::last_write_time(folder() / "p.json");
    const auto homesTime = fs::last_write_time(homesFile());
    store.mirror(*store.project("p"), other);
    EXPECT_EQ(fs::last_write_time(folder() / "p.json"), copyTime);
    EXPECT_NE(fs::last_write_time(homesFile()), homesTime);
    EXPECT_EQ(readFile(folder() / "p.json"), copyBefore);
}

TEST_F(Mirror, LostHomesHideCopiesButNotTheirReads) {
    store.mirror(project("p"), card);
    fs::remove(homesFile());
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.home("p"));
    EXPECT_EQ(store.project("p"), project("p"));

    // A damaged homes map reads as empty; values that are no home are dropped alone.
    atomicWriteFile(homesFile(), R"({"p":"volume:/media/me/Card","q":"nowhere","R":"app"})");
    EXPECT_EQ(store.home("p"), card);
    EXPECT_EQ(store.home("r"), ProjectHome::appFolder);
    EXPECT_FALSE(store.home("q"));
    atomicWriteFile(homesFile(), R"({"p":"volume:/media/me/Card","q":1})");
    EXPECT_FALSE(store.home("p"));
}

TEST_F(Mirror, CopiesFiledUnderAnotherNameAreRefused) {
    store.mirror(project("p"), card);
    atomicWriteFile(folder() / "q.json", ClipProject::encode(project("p", "impostor")));
    atomicWriteFile(folder() / "notes.txt", "keep");
    atomicWriteFile(folder() / "broken.json", "{");
    const auto all = store.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].project.name, "n");
    EXPECT_FALSE(store.project("q"));
}

TEST_F(Mirror, RemoveDropsTheCopyAndItsEntry) {
    store.mirror({project("a"), project("b")}, card);
    const std::string homesBefore = R"({"a":"volume:/media/me/Card",  "b":"volume:/media/me/Card"})";
    atomicWriteFile(homesFile(), homesBefore);
    store.remove("nobody");
    EXPECT_EQ(readFile(homesFile()), homesBefore); // nothing removed: not rewritten

    store.remove("A");
    EXPECT_FALSE(fs::exists(folder() / "a.json"));
    EXPECT_FALSE(store.home("a"));
    store.remove("b");
    EXPECT_FALSE(fs::exists(homesFile())); // the last entry gone: the file goes
    EXPECT_TRUE(names().empty());
}

TEST_F(Mirror, RemoveAllFromARootMatchesWithATrailingSlash) {
    store.mirror({project("a"), project("b")}, card);
    store.mirror(project("c"), other);
    store.removeAll(fs::path("/media/me/Card/"));
    EXPECT_EQ(names(), (std::vector<std::string>{"c.json", "homes.json"}));
    const auto all = store.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].home, other);
}

TEST_F(Mirror, RemoveAllDeletesOnlyJsonFiles) {
    store.mirror({project("a"), project("b")}, card);
    atomicWriteFile(folder() / "keep.txt", "x");
    atomicWriteFile(folder() / "UPPER.JSON", "{}");
    fs::create_directory(folder() / "folder.json");
    store.removeAll();
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.json", "keep.txt"}));
}

TEST_F(Mirror, PrunesTheOldestCopiesBeyond512) {
    fs::create_directories(folder());
    nlohmann::json homes = nlohmann::json::object();
    for (int i = 0; i < 512; ++i) {
        const std::string id = fmt::format("p{:03}", i);
        std::ofstream(folder() / (id + ".json")) << ClipProject::encode(project(id));
        homes[id] = card.storageKey();
    }
    atomicWriteFile(homesFile(), json::encode(homes));
    age(folder() / "p100.json");
    EXPECT_EQ(store.all().size(), 512u);

    store.mirror(project("p512"), card);
    EXPECT_FALSE(fs::exists(folder() / "p100.json"));
    EXPECT_FALSE(store.home("p100"));
    EXPECT_EQ(store.home("p512"), card);
    EXPECT_EQ(store.all().size(), 512u);
    EXPECT_EQ(names().size(), 513u); // 512 copies and the homes map
}

// An id comes from documents of other machines; it never names a file outside the folder.
TEST_F(Mirror, IdsThatCannotNameAFileAreIgnored) {
    atomicWriteFile(dir / "victim.json", "precious");
    fs::create_directories(folder());
    const std::vector<std::string> badIDs{"../victim", "", ".", "..", "a/b", std::string("x\0y", 3)};
    for (const std::string& id : badIDs) {
        store.mirror(project(id), card);
        store.remove(id);
        EXPECT_FALSE(store.project(id));
    }
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(readFile(dir / "victim.json"), "precious");

    // Nor does an id found in the homes map.
    atomicWriteFile(homesFile(), R"({"../victim":"volume:/media/me/Card","ok":"volume:/media/me/Card"})");
    atomicWriteFile(folder() / "ok.json", ClipProject::encode(project("ok")));
    store.removeAll(fs::path("/media/me/Card"));
    EXPECT_EQ(readFile(dir / "victim.json"), "precious");
    EXPECT_FALSE(fs::exists(folder() / "ok.json"));
}

// A homes map or copy whose bytes cannot be read (here symbolic links that loop) is never replaced.
TEST_F(Mirror, UnreadableFilesAreNotReplaced) {
    fs::create_directories(folder());
    fs::create_symlink("homes.json", homesFile());
    store.mirror(project("p"), card);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(homesFile())));
    EXPECT_EQ(store.project("p"), project("p")); // the copy itself is written
    store.remove("p");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(homesFile())));

    fs::remove(homesFile());
    fs::create_symlink("q.json", folder() / "q.json");
    store.mirror(project("q"), card);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder() / "q.json")));
    EXPECT_EQ(store.home("q"), card);
}

} // namespace
