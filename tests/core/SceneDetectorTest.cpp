#include "core/media/SceneDetector.h"
#include "core/media/SceneDetectorParams.h"
#include "core/platform/BundledTools.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillon::core {
namespace {

TEST(SceneDetectorParamsTest, TokenFoldsInFloorWidthAndVersion) {
    EXPECT_EQ((SceneDetectorParams{1.0, std::nullopt, "6.1.1"}.token()), "scdet/v1;floor=1.000;scale=native;ff=6.1.1");
    EXPECT_EQ((SceneDetectorParams{0.25, 640, "unknown"}.token()), "scdet/v1;floor=0.250;scale=640;ff=unknown");
}

TEST(SceneDetectorTest, VersionWordIsTheThirdWordOfAnFfmpegVersionLine) {
    struct Case {
        const char* output;
        const char* word;
    };
    const Case cases[] = {
        {"ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024\nbuilt with gcc\n", "5.1.6-0+deb12u1"},
        {"\n\nffmpeg  version  n7.0\n", "n7.0"},
        {"ffmpeg version\n", "unknown"},
        {"ffprobe version 5.1\n", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(SceneDetector::versionWord(c.output), c.word) << c.output;
}

void writeExecutable(const std::filesystem::path& path, const std::string& script, mode_t mode = 0755) {
    std::filesystem::create_directories(path.parent_path());
    atomicWriteFile(path, script);
    ::chmod(path.c_str(), mode);
}

TEST(SceneDetectorTest, VersionComesFromRunningTheToolAndIsUnknownWithoutOne) {
    test::TempDir dir;
    const auto tool = dir / "ffmpeg";
    writeExecutable(tool, "#!/bin/sh\n[ \"$1\" = -version ] && echo 'ffmpeg version 9.9-test Copyright'\n");
    EXPECT_EQ(SceneDetector::ffmpegVersion(tool), "9.9-test");
    EXPECT_EQ(SceneDetector::ffmpegVersion(std::nullopt), "unknown");
    EXPECT_EQ(SceneDetector::ffmpegVersion(dir / "missing"), "unknown");
}

TEST(BundledToolsTest, TheFirstExecutableCopyInSearchOrderWins) {
    test::TempDir dir;
    writeExecutable(dir / "first" / "ffmpeg", "#!/bin/sh\n", 0644);
    std::filesystem::create_directories(dir / "second" / "ffmpeg");
    writeExecutable(dir / "third" / "ffmpeg", "#!/bin/sh\n");
    writeExecutable(dir / "fourth" / "ffmpeg", "#!/bin/sh\n");
    const std::vector<std::filesystem::path> folders{dir / "first", dir / "second", dir / "third", dir / "fourth"};
    EXPECT_EQ(BundledTools::resolve("ffmpeg", folders), dir / "third" / "ffmpeg")
        << "a file without execute permission and a folder are skipped";
    EXPECT_FALSE(BundledTools::resolve("ffprobe", folders));

    const auto searched = BundledTools::searchFolders();
    const auto at = [&](const char* folder) {
        return std::find(searched.begin(), searched.end(), std::filesystem::path(folder)) - searched.begin();
    };
    EXPECT_LT(at("/usr/local/bin"), at("/usr/bin"));
    EXPECT_LT(at("/usr/bin"), static_cast<std::ptrdiff_t>(searched.size()));
    EXPECT_EQ(BundledTools::ffmpegPath().has_value(),
              BundledTools::resolve("ffmpeg", searched).has_value());
}

} // namespace
} // namespace quillon::core
