#include "app/library/LibraryViewModelVaultManifest.h"
#include "LibraryViewModelFixture.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/projects/VaultManifest.h"
#include "index/tables/people/DatabaseRosters.h"

#include <algorithm>

namespace quillon::app {
namespace {

using namespace test;
using core::LogSelectorProfile;
using core::VaultManifest;

class LibraryViewModelVaultManifestTest : public LibraryViewModelFixture {
protected:
    static LogSelectorProfile profile(std::string id, double updated) {
        LogSelectorProfile::Init init;
        init.id = std::move(id);
        init.name = "Profile " + *init.id;
        LogSelectorProfile made(std::move(init));
        made.updatedAt = updated;
        return made;
    }
    static VaultManifest::Roster roster(std::string id, double updated) {
        VaultManifest::Roster r;
        r.id = std::move(id);
        r.name = "Team " + r.id;
        r.createdAt = r.updatedAt = core::unixTime(updated);
        r.entries = {{7, "Ana", std::nullopt}};
        return r;
    }
    bool hasProfile(const std::string& id) const {
        const auto& loaded = model->state().logProfiles;
        return std::any_of(loaded.begin(), loaded.end(), [&](const auto& p) { return p.id == id; });
    }
    bool showsActivity(const std::string& label) const {
        for (const auto& [id, activity] : model->activity().activities())
            if (activity.label == label) return true;
        return false;
    }
    fs::path manifestOfA() const { return VaultManifest::url(volA); }
};

TEST_F(LibraryViewModelVaultManifestTest, TheModelStartsWithTheStoredAndBuiltInProfiles) {
    EXPECT_EQ(model->state().profilesRevision, 1);
    EXPECT_GE(model->state().logProfiles.size(), core::DefaultLogSelectorProfiles::all().size());

    model->vaultManifest().logProfileStore().save(profile("mine", 100), false);
    model->vaultManifest().loadLogProfiles();
    EXPECT_TRUE(hasProfile("mine"));
    EXPECT_EQ(model->state().profilesRevision, 2);
}

TEST_F(LibraryViewModelVaultManifestTest, AnUnreadableProfileFolderFallsBackToTheBuiltInProfiles) {
    // The data folder is a file: the profile folder can be neither made nor listed, even as root.
    writeFile(dir / "blocked", "x");
    ::setenv("XDG_DATA_HOME", (dir / "blocked").c_str(), 1);
    LibraryViewModel blocked(LibraryViewModel::Services{*defaults, locator.get()});
    const auto& loaded = blocked.state().logProfiles;
    const auto builtIns = core::DefaultLogSelectorProfiles::all();
    ASSERT_EQ(loaded.size(), builtIns.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i].id, builtIns[i].id);
    EXPECT_EQ(blocked.state().profilesRevision, 1);
}

TEST_F(LibraryViewModelVaultManifestTest, OpeningALibraryImportsItsManifestAndWritesTheMergeBack) {
    // This machine holds an older "shared" and its own "local"; the manifest a newer "shared" and "team".
    model->vaultManifest().logProfileStore().save(profile("shared", 100), false);
    model->vaultManifest().logProfileStore().save(profile("local", 100), false);
    model->vaultManifest().loadLogProfiles();
    VaultManifest onDisk;
    onDisk.profiles = {profile("shared", 200), profile("team", 50)};
    onDisk.rosters = {roster("r1", 10)};
    onDisk.write(manifestOfA());

    open({card});
    ASSERT_TRUE(pumpUntil([&] { return showsActivity("Imported 2 logging profiles from this library"); }));
    EXPECT_TRUE(hasProfile("team"));
    const auto shared = std::find_if(model->state().logProfiles.begin(), model->state().logProfiles.end(),
                                     [](const auto& p) { return p.id == "shared"; });
    ASSERT_NE(shared, model->state().logProfiles.end());
    EXPECT_EQ(shared->updatedAt, 200) << "the import keeps the manifest's time";
    EXPECT_EQ(model->state().rosters.front().id, "r1");

    // The write-back adds what only this machine had.
    ASSERT_TRUE(pumpUntil([&] {
        const auto written = VaultManifest::read(manifestOfA());
        return written && written->profiles.size() == 3;
    }));
    const auto written = *VaultManifest::read(manifestOfA());
    EXPECT_EQ(written.rosters.size(), 1u);
    for (const auto& p : written.profiles) EXPECT_FALSE(p.isBuiltin) << p.id;
}

TEST_F(LibraryViewModelVaultManifestTest, ASingleImportIsToldInTheSingularAndAStaleSyncImportsNothing) {
    VaultManifest onDisk;
    onDisk.profiles = {profile("team", 50)};
    onDisk.write(manifestOfA());

    // A sync whose load is no longer current reads, but imports and writes nothing.
    model->mutableState().roots = {card};
    model->mutableState().database = openIndexOfA();
    const auto stale = model->advanceLoadGeneration();
    model->advanceLoadGeneration();
    const auto before = VaultManifest::read(manifestOfA());
    ASSERT_TRUE(finished(model->tasks().start(
        "sync", [&](std::stop_token) { model->vaultManifest().syncVaultManifestOnOpen(stale); })));
    EXPECT_FALSE(hasProfile("team"));
    EXPECT_EQ(VaultManifest::read(manifestOfA()), before);
    model->mutableState().database.reset();

    open({card});
    ASSERT_TRUE(pumpUntil([&] { return showsActivity("Imported 1 logging profile from this library"); }));
    EXPECT_TRUE(hasProfile("team"));
}

TEST_F(LibraryViewModelVaultManifestTest, NoManifestIsWrittenForALibraryOnSeveralVolumesOrWithNothingToCarry) {
    open({card, volB});
    EXPECT_EQ(model->vaultManifest().vaultManifestWriteRoot(), std::nullopt);
    open({card});
    ASSERT_EQ(model->vaultManifest().vaultManifestWriteRoot(), fs::path(volA));
    ASSERT_TRUE(finished(model->tasks().start(
        "write", [&](std::stop_token) { model->vaultManifest().writeVaultManifestMerged(); })));
    EXPECT_FALSE(fs::exists(manifestOfA())) << "built-in profiles alone are never written";
}

} // namespace
} // namespace quillon::app
