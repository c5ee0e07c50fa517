#pragma once

#include "PumpUntil.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/platform/UserDefaults.h"
#include "core/projects/ClipProject.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/routing/IndexLocator.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon::app::test {

namespace fs = std::filesystem;
using core::AssetID;

// The scan activities still registered (a load registers one and finishes it on every way out).
inline std::size_t scanActivities(LibraryViewModel& model) {
    std::size_t n = 0;
    for (const auto& [id, activity] : model.activity().activities())
        n += activity.kind == core::ActivityCenter::Activity::Kind::scan ? 1 : 0;
    return n;
}

inline bool finished(const LibraryTasks::Handle& handle) {
    return pumpUntil([&] { return handle.isFinished(); });
}

inline void ffmpeg(const std::string& args, const fs::path& out) {
    const auto command = "ffmpeg -nostdin -v error -y " + args + " '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Two volumes A and B (their own mount points in the locator's table) with real media on A.
class LibraryViewModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        volA = dir / "volA";
        volB = dir / "volB";
        fs::create_directories(volA / "Card" / "Sub");
        fs::create_directories(volB);
        writeFile(dir / "mountinfo", "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                     "30 20 8:17 / " +
                                         volA.string() +
                                         " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n"
                                         "31 20 8:33 / " +
                                         volB.string() + " rw,relatime shared:3 - exfat /dev/sdc1 rw\n");
        locator = makeLocator();
        card = volA / "Card";
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A002.mov");
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A010.mp4");
        ffmpeg("-f lavfi -i sine=frequency=440 -t 1", card / "Sub" / "tone.wav");
        ffmpeg("-f lavfi -i testsrc=size=64x36 -frames:v 1", card / "still.jpg");
        model = std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults, locator.get()});
    }
    void TearDown() override {
        model.reset();
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    // A locator over the test's mount table and device folders.
    std::unique_ptr<core::VolumeLocator> makeLocator() const {
        core::VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.probeDevices = false;
        options.sysBlock = dir / "sys";
        options.devDisk = dir / "dev";
        return std::make_unique<core::VolumeLocator>(options);
    }
    AssetID id(const fs::path& path) const { return AssetID(path.string()); }
    std::vector<std::string> gridNames() const {
        std::vector<std::string> names;
        for (const auto& asset : model->state().assets)
            names.push_back(fs::path(asset.urlText()).filename().string());
        return names;
    }
    void open(const std::vector<fs::path>& roots) {
        ASSERT_TRUE(finished(model->opening().loadRoots(roots)));
    }
    // The canonical index of volume A, opened directly (no model open at the time).
    std::shared_ptr<index::Database> openIndexOfA() {
        const auto url = index::IndexLocator::canonicalIndexURL(card, locator.get());
        fs::create_directories(url.parent_path());
        auto db = std::make_shared<index::Database>(url, index::Database::Options{});
        db->runMigrations();
        return db;
    }

    // Makes the palette the only one and the active one.
    void usePalette(const core::LogSelectorProfile::Init& palette) {
        const core::LogSelectorProfile profile(palette);
        model->mutableState().logProfiles = {profile};
        model->mutableState().activeLogProfileID = profile.id;
    }
    // An active project "Derby": logging into a palette's own fields needs one.
    void openProject() {
        core::ClipProject::Init project;
        project.id = "p1";
        project.name = "Derby";
        model->mutableState().projects.emplace("p1", core::ClipProject(project));
        model->mutableState().activeProjectID = "p1";
    }

    quillon::test::TempDir dir;
    fs::path volA, volB, card;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    std::unique_ptr<core::VolumeLocator> locator;
    std::unique_ptr<LibraryViewModel> model;
};

} // namespace quillon::app::test
