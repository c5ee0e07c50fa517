#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "support/TempDir.h"

#include "LibraryViewModelFixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using test::ffmpeg;
using test::finished;

// Run by the test below in a child with a tmpfs mounted on QUILLON_TEST_TMPFS: the model, with the
// machine's own mount table, opens a folder on that volume and keeps its index there.
TEST(LibraryViewModelOnARealMount, DISABLED_ChildOpensAFolderOnTheMountedVolume) {
    const char* mounted = std::getenv("QUILLON_TEST_TMPFS");
    ASSERT_NE(mounted, nullptr);
    const fs::path volume = mounted;
    ::setenv("XDG_CACHE_HOME", (volume / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (volume / "data").c_str(), 1);
    const auto card = volume / "Card";
    fs::create_directories(card);
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A001.mov");
    ffmpeg("-f lavfi -i sine=frequency=440 -t 1", card / "A001.wav");

    core::VolumeLocator locator; // /proc/self/mountinfo
    ASSERT_EQ(locator.volumeFor(card)->mountPoint, volume);
    auto defaults = core::UserDefaults::inMemory();
    LibraryViewModel model(LibraryViewModel::Services{*defaults, &locator});
    ASSERT_TRUE(finished(model.opening().loadRoots({card})));
    EXPECT_EQ(model.state().loadState, LoadState::loaded(2));
    ASSERT_TRUE(model.state().database);
    EXPECT_EQ(model.state().database->url(), volume / ".quillon" / "index.db");
    EXPECT_TRUE(fs::exists(volume / ".quillon" / "index.lock"));
    const auto write = model.routing().resolveWriteDatabase(core::AssetID((card / "A001.wav").string()));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->db, model.state().database);
}

TEST(LibraryViewModelOnARealMount, OpensAFolderOnASecondVolume) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root (CI runs as root)";
    quillon::test::TempDir dir;
    const auto mountPoint = dir / "volume";
    fs::create_directories(mountPoint);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=LibraryViewModelOnARealMount.DISABLED_ChildOpensAFolderOnTheMountedVolume";
    std::vector<std::string> args{self, filter, "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"QUILLON_TEST_TMPFS=" + mountPoint.string()};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("QUILLON_TEST_TMPFS=")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's test failed (its output is above)";
    EXPECT_FALSE(fs::exists(mountPoint / ".quillon")) << "the mount stayed in the child's namespace";
}

} // namespace
} // namespace quillon::app
