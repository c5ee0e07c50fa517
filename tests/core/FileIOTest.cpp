#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileIO, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    test::TempDir dir;
    const fs::path target = dir / "doc.json";
    core::atomicWriteFile(target, "first");
    core::atomicWriteFile(target, std::string("second\0with nul", 15));
    EXPECT_EQ(slurp(target), std::string("second\0with nul", 15));
    EXPECT_FALSE(fs::exists(dir / "doc.json.octmp"));
    EXPECT_EQ(core::readFile(target), std::string("second\0with nul", 15));
}

TEST(FileIO, TemporaryNamesFitTheNameLimit) {
    // 83 three-byte characters and one byte: 250 bytes, too long for name + ".octmp".
    std::string name;
    for (int i = 0; i < 83; ++i)
        name += "\u6771";
    name += "x";
    EXPECT_EQ(core::fitFileName(".", name, ".0123456789.tmp").size(), 253u); // cut before a whole character
    EXPECT_EQ(core::fitFileName("", "short", ".tmp"), "short.tmp");
    EXPECT_EQ(core::fitFileName("pre", "", std::string(300, 's')).size(), 303u); // nothing left to shorten

    test::TempDir dir;
    core::atomicWriteFile(dir / name, "content");
    EXPECT_EQ(slurp(dir / name), "content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileIO, FailedAtomicWriteKeepsTheOldFileAndRemovesTheTemporary) {
    test::TempDir dir;
    const fs::path target = dir / "doc.json";
    core::atomicWriteFile(target, "kept");
    fs::create_directory(dir / "blocker");
    // Renaming a file over a folder fails after the temporary was written.
    try {
        core::atomicWriteFile(dir / "blocker", "x");
        FAIL() << "writing over a folder must fail";
    } catch (const core::FileError& e) {
        EXPECT_EQ(e.operation(), "rename");
    }
    EXPECT_FALSE(fs::exists(dir / "blocker.octmp"));
    EXPECT_EQ(slurp(target), "kept");
    EXPECT_THROW(core::atomicWriteFile(dir / "missing-folder" / "x", "x"), core::FileError);
}

TEST(FileIO, ReadTellsAbsentFromUnreadable) {
    test::TempDir dir;
    EXPECT_FALSE(core::readFileIfExists(dir / "absent").has_value());
    try {
        core::readFile(dir / "absent");
        FAIL();
    } catch (const core::FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
    EXPECT_THROW(core::readFileIfExists(dir.path()), core::FileError) << "a folder is not an absent file";
    const fs::path loop = dir / "loop";
    fs::create_symlink(loop.filename(), loop);
    EXPECT_THROW(core::readFileIfExists(loop), core::FileError) << "a looping link is not an absent file";
    const fs::path locked = dir / "locked";
    core::atomicWriteFile(locked, "secret");
    test::handToNobody(dir.path());
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(test::asNobody([&]() -> std::string {
                  try {
                      core::readFileIfExists(locked);
                      return "an unreadable file was read";
                  } catch (const core::FileError& e) {
                      return e.errorNumber() == EACCES ? "" : "not EACCES: " + std::to_string(e.errorNumber());
                  }
              }),
              "");
}

TEST(FileIO, MoveNoReplaceNeverReplaces) {
    test::TempDir dir;
    core::atomicWriteFile(dir / "a", "A");
    core::atomicWriteFile(dir / "b", "B");
    try {
        core::moveNoReplace(dir / "a", dir / "b");
        FAIL() << "an existing target must be refused";
    } catch (const core::FileError& e) {
        EXPECT_EQ(e.errorNumber(), EEXIST);
    }
    EXPECT_EQ(slurp(dir / "a"), "A");
    EXPECT_EQ(slurp(dir / "b"), "B");
    core::moveNoReplace(dir / "a", dir / "c");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(slurp(dir / "c"), "A");
}

TEST(FileIO, PathsWithInvalidUtf8RoundTrip) {
    test::TempDir dir;
    const fs::path odd = dir / std::string("clip\xff\xfe\n.mov");
    core::atomicWriteFile(odd, "bytes");
    EXPECT_EQ(core::readFile(odd), "bytes");
    core::moveNoReplace(odd, dir / std::string("moved\xc3"));
    EXPECT_EQ(core::readFile(dir / std::string("moved\xc3")), "bytes");
}

TEST(AppPaths, FollowTheXdgVariables) {
    test::TempDir dir;
    test::ScopedXdg xdg(dir.path());
    EXPECT_EQ(core::AppPaths::applicationSupport(), dir / "XDG_DATA_HOME" / "Quillon");
    EXPECT_EQ(core::AppPaths::caches(), dir / "XDG_CACHE_HOME" / "Quillon");
    EXPECT_EQ(core::AppPaths::logs(), dir / "XDG_STATE_HOME" / "Quillon" / "Logs");
    EXPECT_EQ(core::AppPaths::config(), dir / "XDG_CONFIG_HOME" / "Quillon");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_TRUE(core::AppPaths::applicationSupport().is_absolute());
}

TEST(FileIO, AppendAddsToTheEndAndCreatesOnlyWhenAsked) {
    test::TempDir dir;
    const auto file = dir / "log.jsonl";
    EXPECT_THROW(core::appendToFile(file, "a\n"), core::FileError);
    EXPECT_FALSE(fs::exists(file));
    core::appendToFile(file, "a\n", true);
    core::appendToFile(file, "b\n");
    EXPECT_EQ(core::readFile(file), "a\nb\n");
}

} // namespace
