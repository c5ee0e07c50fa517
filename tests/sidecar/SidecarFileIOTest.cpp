#include "sidecar/files/SidecarFileIO.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/platform/FileError.h"
#include "sidecar/files/SidecarFiles.h"
#include "sidecar/files/SidecarIO.h"
#include "support/Latch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

namespace quillon::sidecar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(SidecarFileIO, WritesReplaceWholeAndLeaveNoTemporaries) {
    test::TempDir dir;
    const fs::path target = dir / "A001.mov.quill.json";
    SidecarFileIO::atomicWrite("first", target);
    SidecarFileIO::atomicWrite("second", target);
    EXPECT_EQ(SidecarFileIO::readIfPresent(target), "second");
    EXPECT_TRUE(SidecarFileIO::exists(target));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_THROW(SidecarFileIO::atomicWrite("x", dir / "missing" / "a.quill.json"), core::FileError);
    EXPECT_FALSE(SidecarFileIO::exists(dir / "missing"));
    EXPECT_EQ(SidecarFileIO::read(dir / "none.quill.json").kind, SidecarFileIO::ReadOutcome::Kind::absent);

    // A media name of 240 bytes still gets its sidecar written: the temporary name is shortened.
    const std::string media = std::string(229, 'm') + ".mov"; // 233 bytes
    const fs::path longTarget = dir / (media + ".quill.json");
    ASSERT_EQ(longTarget.filename().native().size(), 244u);
    SidecarFileIO::atomicWrite("long", longTarget);
    EXPECT_EQ(SidecarFileIO::readIfPresent(longTarget), "long");
    EXPECT_LE(SidecarFiles::temporaryName(longTarget.filename().native(), core::Uuid::random()).size(), 255u);
}

// A writer killed between writing and renaming leaves its hidden temporary; the next write of the same
// sidecar removes it. Temporaries of other files, fresh ones (a write still going on) and anything that
// is not a regular file stay.
TEST(SidecarFileIO, AWriteRemovesItsSidecarsStaleTemporaries) {
    test::TempDir dir;
    const std::string name = "A001.mov.quill.json";
    const std::string longName = std::string(233, 'm') + ".quill.json"; // its temporaries are shortened
    const std::string longOther = "x" + std::string(232, 'm') + ".quill.json";
    const auto temporary = [](const std::string& of) {
        return SidecarFiles::temporaryName(of, core::Uuid::random());
    };
    const auto plant = [&](const std::string& file, bool stale) {
        std::ofstream(dir / file) << "partial";
        if (stale) fs::last_write_time(dir / file, fs::file_time_type::clock::now() - 1h);
        return file;
    };
    struct Planted {
        std::string file;
        bool removed;
    };
    const Planted planted[] = {
        {plant(temporary(name), true), true},
        {plant(temporary(name), true), true},
        {plant(temporary(longName), true), true},
        {plant(temporary(name), false), false},                 // a write still going on
        {plant(temporary("A002.mov.quill.json"), true), false}, // another sidecar's
        {plant(temporary("A001.mov"), true), false},            // the media file's
        {plant(temporary(name + ".bak"), true), false},         // a longer name's
        {plant(temporary(longOther), true), false},             // another long name's
        {plant("." + name + "." + core::text::lowercased(core::Uuid::random().toString()) + ".tmp", true),
         false}, // not a UUID as this writer spells it
        {plant("." + name + ".tmp", true), false},
    };
    const std::string folderLike = temporary(name);
    fs::create_directory(dir / folderLike);
    fs::last_write_time(dir / folderLike, fs::file_time_type::clock::now() - 1h);

    SidecarFileIO::atomicWrite("new", dir / name);
    SidecarFiles::replaceAtomically(dir / longName, "long");
    for (const auto& p : planted)
        EXPECT_EQ(fs::exists(dir / p.file), !p.removed) << p.file;
    EXPECT_TRUE(fs::is_directory(dir / folderLike));
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / name), "new");
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / longName), "long");
}

TEST(SidecarFileIO, ReadsOnlyRegularFiles) {
    test::TempDir dir;
    std::ofstream(dir / "secret.json") << "{\"token\":1}";
    fs::create_symlink(dir / "secret.json", dir / "clip.mov.quill.json");
    ASSERT_EQ(::mkfifo((dir / "fifo.quill.json").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.quill.json");
    for (const char* name : {"clip.mov.quill.json", "fifo.quill.json", "folder.quill.json"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SidecarFileIO::read(dir / name).kind, SidecarFileIO::ReadOutcome::Kind::failed) << name;
        EXPECT_EQ(SidecarFileIO::readIfPresent(dir / name), std::nullopt) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << name;
    }
    EXPECT_EQ(SidecarFileIO::readIfPresent(dir / "secret.json"), "{\"token\":1}");
}

TEST(SidecarFileIO, AWriteAbandonedByItsDeadlineNeverLands) {
    test::TempDir dir;
    // The first path component is the volume.
    auto e = std::make_unique<core::IOLanes>(
        1, "test-io", 0.2, 0,
        [](const fs::path& p) {
            return p.begin() != p.end() && std::next(p.begin()) != p.end()
                       ? "/" + std::next(p.begin())->string()
                       : std::string("/");
        },
        SidecarIO::failureWords);
    const fs::path target = dir / "clip.quill.json";
    test::Latch latch;
    auto blocker = std::async(std::launch::async, [&] {
        EXPECT_THROW(e->run(core::IOLanes::Op::read, "/elsewhere", [&](const auto&) { latch.wait(); }),
                     core::IOLanes::Failure);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_THROW(SidecarFileIO::atomicWrite(*e, "stale", target), core::IOLanes::Failure);
    SidecarFileIO::atomicWrite(*e, "newer", target);
    latch.open();
    blocker.get();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(SidecarFileIO::readIfPresent(target), "newer");
}

} // namespace
} // namespace quillon::sidecar
