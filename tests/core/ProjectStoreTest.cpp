#include "core/projects/ProjectStore.h"
#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Log.h"
#include "core/projects/ProjectError.h"
#include "core/projects/ProjectHome.h"
#include "core/projects/ProjectWriteLocks.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::ScopedXdg;
using quillon::test::TempDir;
using quillon::test::asNobody;
using quillon::test::handToNobody;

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

ClipProject project(std::string id, std::string name, double updated = 10) {
    return ClipProject(
        ClipProject::Init{.id = std::move(id), .name = std::move(name), .updatedAt = unixTime(updated)});
}

std::string body(const std::string& id, const std::string& name = "n") {
    return ClipProject::encode(project(id, name));
}

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct StoreFixture : ::testing::Test {
    TempDir dir;
    fs::path root = dir / "Card";
    ProjectStore store{root};
    fs::path folder = root / ".quillon" / "projects";
    void put(const std::string& name, const std::string& bytes) {
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
};

} // namespace

// ---- ProjectHome -----------------------------------------------------------------------------------

TEST(ProjectHome, KeysNamesAndFolders) {
    TempDir dir;
    ScopedXdg xdg(dir.path());
    EXPECT_EQ(ProjectHome::volume("/media/u/Card/"), ProjectHome::volume("/media/u/Card/clips/.."));
    EXPECT_EQ(ProjectHome::volume("/media/u/Card/").storageKey(), "volume:/media/u/Card");
    EXPECT_EQ(ProjectHome::appFolder.storageKey(), "app");
    EXPECT_EQ(ProjectHome::fromStorageKey("app"), ProjectHome::appFolder);
    EXPECT_EQ(ProjectHome::fromStorageKey("volume:/media/u/Card/")->storageKey(), "volume:/media/u/Card");
    for (const char* bad : {"volume:", "Volume:/x", "App", "", "volume:relative/path", "cloud:/x"})
        EXPECT_EQ(ProjectHome::fromStorageKey(bad), std::nullopt) << bad;
    EXPECT_EQ(ProjectHome::volume("/").displayName(), "/");
    EXPECT_EQ(ProjectHome::volume("/media/u/Card").displayName(), "Card");
    EXPECT_EQ((ProjectHome{ProjectHome::Kind::volume, std::nullopt}).displayName(), "?");
    EXPECT_EQ((ProjectHome{ProjectHome::Kind::volume, std::nullopt}).storageKey(), "volume:");
    EXPECT_EQ(ProjectHome::appFolder.displayName(), "Quillon");
    EXPECT_TRUE(ProjectHome::volume("/x").travelsWithMedia());
    EXPECT_TRUE(ProjectHome::appFolder.survivesDisconnection());

    const fs::path appProjects = dir / "XDG_DATA_HOME" / "Quillon" / "projects";
    EXPECT_EQ(ProjectHome::appFolderProjectsDirectory(), appProjects);
    EXPECT_EQ(ProjectHome::appFolder.projectsDirectory(), appProjects);
    EXPECT_EQ(ProjectHome::appFolder.url("ABC"), appProjects / "abc.json");
    EXPECT_EQ(ProjectHome::volume("/media/u/Card").url("p"),
              fs::path("/media/u/Card/.quillon/projects/p.json"));
    EXPECT_EQ((ProjectHome{ProjectHome::Kind::volume, std::nullopt}).projectsDirectory(),
              fs::path("/.quillon/projects"));
    EXPECT_EQ(ProjectHome::volume("/r").url("../escape"), std::nullopt);
    EXPECT_FALSE(fs::exists(appProjects)); // nothing here creates a folder

    EXPECT_EQ(nlohmann::json(ProjectHome::volume("/v")).get<std::string>(), "volume:/v");
    EXPECT_EQ(nlohmann::json("app").get<ProjectHome>(), ProjectHome::appFolder);
    try {
        (void)nlohmann::json("volume:").get<ProjectHome>();
        ADD_FAILURE() << "decoded";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "unknown project home volume:");
    }
}

// ---- listing ---------------------------------------------------------------------------------------

TEST_F(StoreFixture, ListsCanonicalFilesSortedById) {
    put("ABC.JSON", body("abc", "upper-case name"));
    put("b.json", body("a")); // misfiled
    put("z.json", body("z"));
    put("m.json", body("m"));
    put("notes.txt", "hello");
    put(".hidden.json", body("hidden"));
    put("broken.json", "{not json");
    LogLines log;
    const auto projects = store.list();
    std::vector<std::string> ids;
    for (const auto& p : projects)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"abc", "m", "z"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0],
              "ClipProject: REFUSING b.json \u2014 body id a disagrees with the filename; a copied/renamed "
              "project file must not act for another project");
    EXPECT_EQ(lines[1], "ProjectStore: skipping unreadable or mis-named project file b.json");
    EXPECT_EQ(lines[2], "ProjectStore: skipping unreadable or mis-named project file broken.json");
    EXPECT_EQ(store.read("b"), std::nullopt);
    EXPECT_EQ(store.read("a"), std::nullopt);
    EXPECT_EQ(store.read("m")->id, "m");
    EXPECT_EQ(fs::file_size(folder / "b.json"), body("a").size()); // listing never changes a file
}

TEST_F(StoreFixture, ListReadsAtMost512Files) {
    fs::create_directories(folder);
    for (int i = 0; i < 513; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "f%04d", i);
        put(std::string(id) + ".json", body(id));
    }
    LogLines log;
    const auto projects = store.list();
    ASSERT_EQ(projects.size(), 512u);
    EXPECT_EQ(projects.front().id, "f0000");
    EXPECT_EQ(projects.back().id, "f0511");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "ProjectStore: 513 project files under " + folder.string() + "; reading first 512");
}

// Upper-case file names sort before lower-case ones; the result is still in id order.
TEST_F(StoreFixture, ListIsOrderedByIdNotFileName) {
    put("B.json", body("b", "x"));
    put("a.json", body("a", "y"));
    put("C.JSON", body("c", "z"));
    std::vector<std::string> names;
    for (const auto& q : store.list())
        names.push_back(q.name);
    EXPECT_EQ(names, (std::vector<std::string>{"y", "x", "z"}));
}

TEST_F(StoreFixture, UnlistableFolderGivesNothing) {
    EXPECT_TRUE(store.list().empty());
    fs::create_directories(root / ".quillon");
    atomicWriteFile(folder, "a file where the folder should be");
    EXPECT_TRUE(store.list().empty());
}

TEST_F(StoreFixture, SpecialFilesAreNeverOpened) {
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
    fs::create_directories(folder / "dir.json");
    put("ok.json", body("ok"));
    LogLines log;
    ASSERT_EQ(store.list().size(), 1u); // returns: the pipe was not opened
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(store.read("pipe"), std::nullopt);
    EXPECT_THROW(store.upsert(project("pipe", "n")), FileError);
    EXPECT_THROW(store.upsert(project("dir", "n")), FileError);
    EXPECT_TRUE(fs::is_directory(folder / "dir.json"));
}

// ---- upsert ----------------------------------------------------------------------------------------

TEST_F(StoreFixture, UpsertCreatesMergesAndSkipsEqualWrites) {
    const ClipProject first = store.upsert(project("P", "one", 10));
    EXPECT_EQ(first.id, "p");
    ASSERT_TRUE(fs::exists(folder / "p.json"));
    struct stat before {};
    ASSERT_EQ(::stat((folder / "p.json").c_str(), &before), 0);

    const ClipProject again = store.upsert(project("p", "one", 10));
    EXPECT_EQ(again, first);
    struct stat after {};
    ASSERT_EQ(::stat((folder / "p.json").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // untouched: not even rewritten with the same bytes
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // An older copy does not undo the newer file; a newer one is merged in.
    EXPECT_EQ(store.upsert(project("p", "stale", 5)).name, "one");
    EXPECT_EQ(store.upsert(project("p", "two", 20)).name, "two");
    EXPECT_EQ(store.read("p")->name, "two");
}

TEST_F(StoreFixture, UpsertSetsAForeignFileAside) {
    put("b.json", body("a", "project a"));
    LogLines log;
    const ClipProject written = store.upsert(project("b", "project b"));
    EXPECT_EQ(written.id, "b");
    EXPECT_EQ(store.read("b")->name, "project b");
    const auto names = folderNames(folder);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "b.json");
    EXPECT_TRUE(std::regex_match(names[1], std::regex("misfiled-b-[0-9A-F]{8}\\.bak"))) << names[1];
    EXPECT_EQ(ClipProject::read(folder / names[1])->name, "project a");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("ClipProject: REFUSING b.json", 0), 0u);
    EXPECT_EQ(lines[1], "ProjectStore: b.json held body id a \u2014 preserved aside as " + names[1] +
                            " and reclaimed the path for b");
}

TEST_F(StoreFixture, UpsertReplacesBytesThatAreNotAProject) {
    put("b.json", "{\"half\": ");
    store.upsert(project("b", "fresh"));
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"b.json"});
    EXPECT_EQ(store.read("b")->name, "fresh");
}

// An id that would name a file outside the folder (or no file) is refused everywhere.
TEST_F(StoreFixture, IdsThatCannotNameAFileAreRefused) {
    put("x.json", body("x"));
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../x", "../../escape", "a/b", std::string("x\0.json", 7)}) {
        ClipProject p = project("ok", "n");
        p.id = bad;
        try {
            store.upsert(p);
            ADD_FAILURE() << "upsert accepted " << bad;
        } catch (const ProjectError& e) {
            EXPECT_EQ(e.kind(), ProjectError::Kind::invalidID);
        }
        EXPECT_EQ(store.read(bad), std::nullopt) << bad;
        EXPECT_EQ(store.relocate(p, ProjectHome::volume(dir / "Other")), std::nullopt) << bad;
    }
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"x.json"});
    EXPECT_FALSE(fs::exists(root / ".quillon" / "x.json"));
    EXPECT_FALSE(fs::exists(dir / "escape.json"));
    // An id with dots that stays inside the folder keeps its file name.
    store.upsert(project("...", "dots"));
    EXPECT_EQ(store.read("...")->name, "dots");
}

namespace {

// Upserts in a child without root's rights; "" when the upsert threw a FileError.
std::string upsertRefused(ProjectStore& store, const ClipProject& p) {
    return asNobody([&]() -> std::string {
        try {
            store.upsert(p);
            return "upsert succeeded";
        } catch (const FileError&) {
            return "";
        }
    });
}

} // namespace

TEST_F(StoreFixture, UpsertThrowsWhenTheFileCannotBeRead) {
    put("p.json", body("p", "keep me"));
    const std::string before = readFile(folder / "p.json");
    handToNobody(dir.path());
    fs::permissions(folder / "p.json", fs::perms::none);
    EXPECT_EQ(upsertRefused(store, project("p", "overwrite?", 99)), "");
    fs::permissions(folder / "p.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(folder / "p.json"), before);
}

TEST_F(StoreFixture, UpsertNeverOverwritesAForeignFileItCannotMoveAside) {
    put("b.json", body("a", "project a"));
    handToNobody(dir.path());
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(upsertRefused(store, project("b", "project b")), "");
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ClipProject::read(folder / "b.json")->id, "a");
}

TEST_F(StoreFixture, UpsertFailureLeavesTheEarlierFile) {
    put("p.json", body("p", "earlier"));
    ClipProject bad = project("p", "later", 50);
    bad.suggestedTierThreshold = std::numeric_limits<double>::infinity();
    EXPECT_THROW(store.upsert(bad), ProjectError);
    EXPECT_EQ(store.read("p")->name, "earlier");
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"p.json"});
}

// Many writers of one project through separate stores: every edit survives.
TEST_F(StoreFixture, ConcurrentUpsertsOfOneProjectLoseNothing) {
    constexpr int kThreads = 8, kEach = 12;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ProjectStore mine(root);
            for (int i = 0; i < kEach; ++i) {
                ClipProject p = project("shared", "n");
                const std::string id = "m" + std::to_string(t) + "-" + std::to_string(i);
                p.members.emplace_back(id, std::nullopt, "/p/" + id, "i", std::nullopt, std::nullopt, false,
                                       unixTime(1), unixTime(1));
                try {
                    mine.upsert(p);
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(store.read("shared")->members.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(ProjectWriteLocks::shared().activeCount(), 0u);
}

TEST(ProjectWriteLocks, SerialisesOneFileAndNotOthers) {
    auto& locks = ProjectWriteLocks::shared();
    std::atomic<int> inside{0}, maxInside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                auto guard = locks.lock("/tmp/some/../some/project.json");
                const int now = ++inside;
                int seen = maxInside.load();
                while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --inside;
            }
        });
    }
    {
        // Another file is not held up by the first.
        auto a = locks.lock("/tmp/a.json");
        auto b = locks.lock("/tmp/b.json");
        EXPECT_GE(locks.activeCount(), 2u);
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(maxInside.load(), 1);
    EXPECT_EQ(locks.activeCount(), 0u);
}

// ---- relocate --------------------------------------------------------------------------------------

TEST(ProjectStoreRelocate, MovesBetweenHomes) {
    TempDir dir;
    ScopedXdg xdg(dir.path());
    ProjectStore app(ProjectHome::appFolder);
    ProjectStore volume(dir / "Card");
    app.upsert(project("p", "n"));
    ASSERT_TRUE(app.read("p"));

    const auto moved = volume.relocate(project("p", "n"), ProjectHome::appFolder);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(volume.read("p"));
    EXPECT_FALSE(fs::exists(ProjectHome::appFolder.url("p").value()));

    // Within one home nothing is deleted.
    EXPECT_TRUE(volume.relocate(project("p", "n"), ProjectHome::volume(dir / "Card" / "sub" / "..")));
    EXPECT_TRUE(volume.read("p"));
}

TEST(ProjectStoreRelocate, CarriesOverTheOldHomesEditsAndKeepsItWhenTheWriteFails) {
    TempDir dir;
    ScopedXdg xdg(dir.path());
    ProjectStore app(ProjectHome::appFolder);
    ClipProject there = project("p", "renamed there", 30);
    there.members.emplace_back("only-there", std::nullopt, "/x", "i", std::nullopt, std::nullopt, false,
                               unixTime(1), unixTime(1));
    app.upsert(there);

    // The destination folder cannot be made: a file sits where ".quillon" should be.
    fs::create_directories(dir / "Blocked");
    atomicWriteFile(dir / "Blocked" / ".quillon", "x");
    EXPECT_EQ(ProjectStore(dir / "Blocked").relocate(project("p", "n", 10), ProjectHome::appFolder),
              std::nullopt);
    EXPECT_TRUE(app.read("p"));

    const auto moved = ProjectStore(dir / "Card").relocate(project("p", "n", 10), ProjectHome::appFolder);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->name, "renamed there");
    ASSERT_EQ(moved->members.size(), 1u);
    EXPECT_FALSE(app.read("p"));
}

TEST(ProjectStoreRelocate, LeavesAForeignFileInTheOldHome) {
    TempDir dir;
    ScopedXdg xdg(dir.path());
    const fs::path appFile = ProjectHome::appFolder.url("p").value();
    fs::create_directories(appFile.parent_path());
    atomicWriteFile(appFile, body("other"));
    EXPECT_TRUE(ProjectStore(dir / "Card").relocate(project("p", "n"), ProjectHome::appFolder));
    EXPECT_EQ(ClipProject::read(appFile)->id, "other");
}
