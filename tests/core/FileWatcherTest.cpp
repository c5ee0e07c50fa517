#include "core/platform/FileWatcher.h"
#include "core/platform/FileEvent.h"
#include "core/platform/FileEventKind.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace quillon::core;
using namespace std::chrono_literals;
using quillon::test::TempDir;
using Clock = std::chrono::steady_clock;
using Kind = FileEventKind;
namespace fs = std::filesystem;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeFile(const fs::path& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream out(path, std::ios::binary | std::ios::out | mode);
    out << text;
}

// Reads events until one matches `wanted` (true) or `limit` passes (false); everything read is kept
// in `seen`.
template <class P>
bool waitFor(FileWatcher::EventStream& stream, std::vector<FileEvent>& seen, P wanted,
             std::chrono::milliseconds limit = 5000ms) {
    if (std::any_of(seen.begin(), seen.end(), wanted)) return true;
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        auto event = stream.nextFor(std::max(left, 1ms));
        if (!event) continue;
        seen.push_back(*event);
        if (wanted(*event)) return true;
    }
    return false;
}

auto at(const fs::path& path, Kind kind) {
    return [path, kind](const FileEvent& e) { return e.url == path && e.kind.contains(kind); };
}

std::string dump(const std::vector<FileEvent>& events) {
    std::string text;
    for (const auto& e : events)
        text += e.url.string() + " " + e.kind.description() + "\n";
    return text;
}

// ---------------------------------------------------------------------------------------------
// Kinds and descriptions

TEST(FileEventKind, DescriptionListsMembersInOrder) {
    struct Case {
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {Kind{}, "none"},
        {Kind{Kind::created, Kind::isFile}, "created|file"},
        {Kind{Kind::isDir, Kind::renamed, Kind::removed}, "removed|renamed|dir"},
        {Kind(0x7ffu),
         "created|removed|modified|renamed|file|dir|symlink|inodeMeta|xattrMeta|cloned|mustScan"},
        {Kind(0x8000u), "none"}, // bits outside the set add no word
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind.description(), c.text);

    Kind a{Kind::created, Kind::isFile};
    Kind b{Kind::created, Kind::modified};
    EXPECT_EQ(a | b, (Kind{Kind::created, Kind::isFile, Kind::modified}));
    EXPECT_EQ(a & b, Kind::created);
    EXPECT_EQ(a - b, Kind::isFile);
    EXPECT_TRUE(a.contains(Kind::isFile));
    EXPECT_FALSE(a.contains(b));
    EXPECT_TRUE(Kind::created.isSubset(a));
    EXPECT_FALSE(b.isSubset(a));
    EXPECT_TRUE(Kind::isDir.isDisjoint(a));
    EXPECT_FALSE(b.isDisjoint(a));
    EXPECT_TRUE(Kind{}.isEmpty());
}

TEST(FileEventKind, FromInotifyMasks) {
    struct Case {
        std::uint32_t mask;
        Kind kind;
    };
    const Case cases[] = {
        {IN_CREATE, Kind::created},
        {IN_CREATE | IN_ISDIR, Kind{Kind::created, Kind::isDir}},
        {IN_DELETE, Kind::removed},
        {IN_DELETE_SELF, Kind::removed},
        {IN_MODIFY, Kind::modified},
        {IN_MOVED_FROM, Kind::renamed},
        {IN_MOVED_TO | IN_ISDIR, Kind{Kind::renamed, Kind::isDir}},
        {IN_MOVE_SELF, Kind::renamed},
        {IN_ATTRIB, Kind::inodeMeta},
        {IN_Q_OVERFLOW, Kind::mustScan},
        {IN_OPEN | IN_CLOSE_WRITE | IN_ACCESS | IN_UNMOUNT | IN_IGNORED, Kind{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Kind::fromInotify(c.mask), c.kind) << std::hex << c.mask;
}

TEST(FileEvent, Description) {
    FileEvent e{"/media/user/CARD/A001.mov", Kind{Kind::created, Kind::isFile}, 42};
    EXPECT_EQ(e.description(), "FileEvent(A001.mov, created|file, id=42)");
    EXPECT_EQ((FileEvent{"/media/x/Clips/", Kind::mustScan, 7}).description(),
              "FileEvent(Clips, mustScan, id=7)");
}

// ---------------------------------------------------------------------------------------------
// Watching a real folder

TEST(FileWatcher, ReportsCreateModifyRenameAndDelete) {
    TempDir dir;
    FileWatcher watcher(dir.path());
    auto stream = watcher.events();
    const fs::path root = watcher.root();
    std::vector<FileEvent> seen;

    writeFile(root / "a.txt", "one");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "a.txt", Kind{Kind::created, Kind::isFile}))) << dump(seen);
    seen.clear();
    writeFile(root / "a.txt", "two", std::ios::app);
    EXPECT_TRUE(waitFor(stream, seen, at(root / "a.txt", Kind{Kind::modified, Kind::isFile}))) << dump(seen);
    fs::rename(root / "a.txt", root / "b.txt");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "a.txt", Kind::renamed))) << dump(seen);
    EXPECT_TRUE(waitFor(stream, seen, at(root / "b.txt", Kind{Kind::renamed, Kind::isFile}))) << dump(seen);
    fs::remove(root / "b.txt");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "b.txt", Kind{Kind::removed, Kind::isFile}))) << dump(seen);
    fs::create_symlink("b.txt", root / "link");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "link", Kind{Kind::created, Kind::isSymlink}))) << dump(seen);
    fs::create_directory(root / "folder");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "folder", Kind{Kind::created, Kind::isDir}))) << dump(seen);

    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].id, seen[i - 1].id);
}

TEST(FileWatcher, SeesFilesInFoldersThatAppearLater) {
    TempDir dir;
    FileWatcher watcher(dir.path());
    auto stream = watcher.events();
    const fs::path root = watcher.root();
    std::vector<FileEvent> seen;

    // Files written at once into a new folder may land before its watch exists.
    fs::create_directories(root / "new" / "deep" / "deeper");
    writeFile(root / "new" / "early.mov", "x");
    writeFile(root / "new" / "deep" / "deeper" / "early.wav", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "new" / "early.mov", Kind{Kind::created, Kind::isFile})))
        << dump(seen);
    EXPECT_TRUE(waitFor(stream, seen, at(root / "new" / "deep" / "deeper" / "early.wav", Kind::created)))
        << dump(seen);

    // Later changes inside it arrive through its own watch.
    std::this_thread::sleep_for(100ms);
    seen.clear();
    writeFile(root / "new" / "deep" / "deeper" / "late.wav", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "new" / "deep" / "deeper" / "late.wav", Kind::created)))
        << dump(seen);

    // A folder moved in from outside is watched under its new path.
    TempDir outside;
    fs::create_directory(outside / "incoming");
    fs::rename(outside / "incoming", root / "incoming");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "incoming", Kind{Kind::renamed, Kind::isDir}))) << dump(seen);
    std::this_thread::sleep_for(100ms);
    writeFile(root / "incoming" / "clip.mov", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "incoming" / "clip.mov", Kind::created))) << dump(seen);

    // A folder moved out is no longer reported under its old path.
    fs::rename(root / "incoming", outside / "gone");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "incoming", Kind::renamed))) << dump(seen);
    seen.clear();
    writeFile(outside / "gone" / "after.mov", "x");
    writeFile(root / "marker", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(root / "marker", Kind::created))) << dump(seen);
    for (const auto& e : seen)
        EXPECT_NE(e.url.filename(), "after.mov") << dump(seen);
}

TEST(FileWatcher, EventsWithinTheLatencyAreMergedPerPath) {
    TempDir dir;
    FileWatcher watcher(dir.path(), 1.0);
    auto stream = watcher.events();
    const fs::path root = watcher.root();
    std::vector<FileEvent> seen;

    writeFile(root / "first", "x");
    auto start = Clock::now();
    ASSERT_TRUE(waitFor(stream, seen, at(root / "first", Kind::created))) << dump(seen);
    EXPECT_LT(secondsSince(start), 0.9) << "the first event after a quiet spell is not held back";
    seen.clear();
    for (int i = 0; i < 5; ++i)
        writeFile(root / "burst", std::string(100, 'x'), std::ios::app);
    ASSERT_TRUE(waitFor(stream, seen, at(root / "burst", Kind{Kind::created, Kind::modified, Kind::isFile})))
        << dump(seen);
    auto burst =
        std::count_if(seen.begin(), seen.end(), [&](const FileEvent& e) { return e.url == root / "burst"; });
    EXPECT_EQ(burst, 1) << dump(seen);
}

TEST(FileWatcher, RootThroughASymbolicLinkIsWatchedAtItsResolvedPath) {
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "alias");
    FileWatcher watcher(dir / "alias");
    EXPECT_EQ(watcher.root(), fs::canonical(dir / "real"));
    auto stream = watcher.events();
    std::vector<FileEvent> seen;
    writeFile(dir / "alias" / "clip.mov", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(fs::canonical(dir / "real") / "clip.mov", Kind::created)))
        << dump(seen);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

TEST(FileWatcher, CancelIsPromptAndFinal) {
    TempDir dir;
    FileWatcher watcher(dir.path());
    auto stream = watcher.events();
    auto consumer = std::async(std::launch::async, [&] { return stream.next(); });
    std::this_thread::sleep_for(100ms);
    auto start = Clock::now();
    watcher.cancel();
    EXPECT_LT(secondsSince(start), 0.5);
    ASSERT_EQ(consumer.wait_for(2s), std::future_status::ready) << "a waiting consumer is let go";
    EXPECT_FALSE(consumer.get().has_value());
    EXPECT_TRUE(stream.finished());
    watcher.cancel(); // harmless

    auto again = watcher.events();
    EXPECT_TRUE(again.finished());
    writeFile(dir / "late", "x");
    EXPECT_FALSE(again.nextFor(200ms).has_value());
}

TEST(FileWatcher, EndingTheStreamOrTheWatcherStopsTheOther) {
    TempDir dir;
    {
        FileWatcher watcher(dir.path());
        { auto stream = watcher.events(); } // the consumer gave up: the watcher is cleaned up
        EXPECT_TRUE(watcher.events().finished());
    }
    std::optional<FileWatcher::EventStream> stream;
    std::future<std::optional<FileEvent>> consumer;
    {
        FileWatcher watcher(dir.path());
        stream.emplace(watcher.events());
        consumer = std::async(std::launch::async, [&] { return stream->next(); });
        std::this_thread::sleep_for(50ms);
    } // the watcher goes first
    ASSERT_EQ(consumer.wait_for(2s), std::future_status::ready);
    EXPECT_FALSE(consumer.get().has_value());
    EXPECT_TRUE(stream->finished());
}

TEST(FileWatcher, OneStreamPerWatcherAndAMissingRootCanBeRetried) {
    TempDir dir;
    FileWatcher watcher(dir / "later");
    auto missing = watcher.events();
    EXPECT_TRUE(missing.finished()) << "no folder to watch";

    fs::create_directory(dir / "later");
    auto stream = watcher.events();
    EXPECT_FALSE(stream.finished()) << "a failed start does not end the watcher";
    auto second = watcher.events();
    EXPECT_TRUE(second.finished()) << "the running stream keeps its owner";

    std::vector<FileEvent> seen;
    writeFile(dir / "later" / "clip.mov", "x");
    EXPECT_TRUE(waitFor(stream, seen, at(watcher.root() / "clip.mov", Kind::created))) << dump(seen);
}

TEST(FileWatcher, RemovingTheRootIsReported) {
    TempDir dir;
    fs::create_directory(dir / "card");
    FileWatcher watcher(dir / "card");
    auto stream = watcher.events();
    std::vector<FileEvent> seen;
    fs::remove(dir / "card");
    EXPECT_TRUE(waitFor(stream, seen, at(watcher.root(), Kind{Kind::removed, Kind::isDir}))) << dump(seen);
}

} // namespace
