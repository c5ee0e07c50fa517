#include "core/common/Log.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/palette/LogSelectorProfileStore.h"
#include "core/palette/PresetBundle.h"
#include "core/platform/FileIO.h"
#include "core/time/UnixTime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using namespace quillon;
using namespace quillon::core;

namespace {

std::vector<std::string> ids(const std::vector<LogSelectorProfile>& profiles) {
    std::vector<std::string> out;
    for (const auto& p : profiles)
        out.push_back(p.id);
    return out;
}

std::vector<std::string> builtinIDs() {
    return ids(DefaultLogSelectorProfiles::all());
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Collects the lines written to the system log while it lives.
class LogCapture {
public:
    LogCapture() {
        previous_ = log::setObserver([this](log::Level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { log::setObserver(previous_); }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(std::string_view needle) const {
        std::size_t n = 0;
        for (const auto& l : lines())
            n += l.find(needle) != std::string::npos;
        return n;
    }

private:
    log::Observer previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class ProfileStoreTest : public ::testing::Test {
protected:
    test::TempDir root;
    LogSelectorProfileStore store{root / "profiles", root / "bundles"};
};

TEST_F(ProfileStoreTest, DefaultFoldersLieInTheApplicationDataFolder) {
    test::ScopedXdg xdg(root.path());
    const LogSelectorProfileStore defaults;
    EXPECT_EQ(defaults.directory, root / "XDG_DATA_HOME" / "Quillon" / "LogSelectorProfiles");
    EXPECT_EQ(defaults.legacyBundleDirectory, root / "XDG_DATA_HOME" / "Quillon" / "PresetBundles");
    EXPECT_FALSE(fs::exists(defaults.directory)); // creates nothing
    EXPECT_EQ(ids(defaults.loadAll()), builtinIDs());
    EXPECT_TRUE(fs::is_directory(defaults.directory));
    EXPECT_FALSE(fs::exists(*defaults.legacyBundleDirectory)); // never created
}

TEST_F(ProfileStoreTest, FileNamesComeFromTheSlugOfTheId) {
    EXPECT_EQ(store.fileURL("My Profile!"), root / "profiles" / "my-profile.quillprofile");
    EXPECT_EQ(store.fileURL("***"), root / "profiles" / "profile.quillprofile");
    // Nothing from an id can leave the folder.
    EXPECT_EQ(store.fileURL("../../etc/passwd"), root / "profiles" / "etcpasswd.quillprofile");

    LogSelectorProfile p({.name = "Mine"});
    p.id = "My Profile!";
    EXPECT_EQ(store.save(p, false), root / "profiles" / "my-profile.quillprofile");
    // The body keeps the id it was given; it slugs to the file stem, so the file loads.
    EXPECT_EQ(LogSelectorProfile::read(root / "profiles" / "my-profile.quillprofile").id, "my-profile");
}

TEST_F(ProfileStoreTest, SaveStampsOnlyWhenAskedAndNeverWritesBuiltins) {
    LogSelectorProfile p({.name = "Kept"});
    const auto file = store.save(p, false);
    EXPECT_FALSE(LogSelectorProfile::read(file).updatedAt.has_value());
    EXPECT_FALSE(p.updatedAt.has_value());

    const double before = core::unixSeconds();
    store.save(p, true);
    const auto stamped = LogSelectorProfile::read(file).updatedAt;
    ASSERT_TRUE(stamped.has_value());
    EXPECT_GE(*stamped, before - 1);
    EXPECT_FALSE(p.updatedAt.has_value()); // the caller's profile is unchanged

    p.updatedAt = 42.5;
    store.save(p, false);
    EXPECT_EQ(LogSelectorProfile::read(file).updatedAt, 42.5);

    const auto builtin = DefaultLogSelectorProfiles::all().front();
    try {
        store.save(builtin, true);
        FAIL() << "a built-in profile must not be saved";
    } catch (const LogSelectorProfileStoreError& e) {
        EXPECT_EQ(e.kind(), LogSelectorProfileStoreError::Kind::cannotMutateBuiltin);
        EXPECT_EQ(std::string(e.what()),
                  "cannot save over built-in profile '" + builtin.name + "' \u2014 duplicate it first");
    }
    EXPECT_FALSE(fs::exists(store.fileURL(builtin.id)));
}

TEST_F(ProfileStoreTest, UserProfilesReplaceBuiltinsAndLoadInFileNameOrder) {
    const auto builtins = DefaultLogSelectorProfiles::all();
    ASSERT_GE(builtins.size(), 2u);
    LogSelectorProfile mine = builtins[1];
    mine.isBuiltin = false;
    mine.name = "My version";
    store.save(mine, false);
    store.save(LogSelectorProfile({.name = "Alpha"}), false);

    const auto all = store.loadAll();
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < builtins.size(); ++i)
        if (i != 1) expected.push_back(builtins[i].id);
    expected.push_back("alpha");
    expected.push_back(builtins[1].id);
    EXPECT_EQ(ids(all), expected);
    EXPECT_EQ(all.back().name, "My version");
}

TEST_F(ProfileStoreTest, ExtensionIsMatchedWithoutCaseAndOtherFilesAreIgnored) {
    fs::create_directories(root / "profiles");
    writeText(root / "profiles" / "Sports.QUILLPROFILE", R"({"name":"Mine","id":"sports"})");
    writeText(root / "profiles" / "notes.json", R"({"name":"Notes"})");
    const auto users = store.userProfiles();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "Mine");
}

TEST_F(ProfileStoreTest, StemAndBodyIdMustAgree) {
    store.save(LogSelectorProfile({.name = "A"}), false);
    fs::rename(root / "profiles" / "a.quillprofile", root / "profiles" / "b.quillprofile");
    LogCapture capture;
    EXPECT_TRUE(store.userProfiles().empty());
    EXPECT_TRUE(store.userProfiles().empty());
    EXPECT_EQ(
        capture.count("LogSelectorProfileStore: skipping b.quillprofile \u2014 body id a disagrees with the "
                      "filename"),
        2u);

    // A hand-typed file name slugs to the id.
    writeText(root / "profiles" / "My Profile.quillprofile", R"({"name":"x","id":"my-profile"})");
    EXPECT_EQ(ids(store.userProfiles()), (std::vector<std::string>{"my-profile"}));
}

TEST_F(ProfileStoreTest, UserProfilesWithTheSameIdAllLoad) {
    fs::create_directories(root / "profiles");
    writeText(root / "profiles" / "my-profile.quillprofile", R"({"name":"second","id":"my-profile"})");
    writeText(root / "profiles" / "My Profile.quillprofile", R"({"name":"first","id":"my-profile"})");
    const auto users = store.userProfiles();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "first"); // "M" sorts before "m"
    EXPECT_EQ(users[1].name, "second");
}

TEST_F(ProfileStoreTest, BadFilesArePassedOverReportedAndTheRestLoad) {
    fs::create_directories(root / "profiles");
    writeText(root / "profiles" / "broken.quillprofile",
              R"({"name":"B","fields":[{"key":"k","label":"L","kind":"text","target":"clip_name"}]})");
    writeText(root / "profiles" / "garbage.quillprofile", std::string("\x00\x01not json", 10));
    fs::create_directories(root / "profiles" / "folder.quillprofile");
    store.save(LogSelectorProfile({.name = "Good"}), false);

    LogCapture capture;
    std::vector<LogSelectorProfileStore::LoadIssue> issues;
    const auto all = store.loadAll(&issues);
    EXPECT_EQ(all.back().id, "good");
    EXPECT_EQ(all.size(), builtinIDs().size() + 1);
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].file.filename(), "broken.quillprofile");
    EXPECT_NE(issues[0].fault.find("fields[0].target"), std::string::npos) << issues[0].fault;
    EXPECT_EQ(issues[1].file.filename(), "folder.quillprofile");
    EXPECT_EQ(issues[2].file.filename(), "garbage.quillprofile");
    EXPECT_EQ(capture.count("broken.quillprofile"), 1u);
}

TEST_F(ProfileStoreTest, UnlistableProfileFolderFails) {
    writeText(root / "profiles", "a file where the folder should be");
    EXPECT_THROW(store.loadAll(), fs::filesystem_error);
    EXPECT_THROW(store.save(LogSelectorProfile({.name = "x"}), false), fs::filesystem_error);
}

TEST_F(ProfileStoreTest, LegacyBundlesConvertBetweenBuiltinsAndUserProfiles) {
    fs::create_directories(root / "bundles");
    PresetBundle("Old Palette", 2, std::nullopt, true, {{"1", PresetAction("goal")}})
        .write(root / "bundles" / "a.quillbundle");
    PresetBundle("old palette", 5, std::nullopt, false, {}).write(root / "bundles" / "b.QuillBundle");
    PresetBundle("Shadowed", 1, std::nullopt, false, {}).write(root / "bundles" / "c.quillbundle");
    writeText(root / "bundles" / "d.quillbundle", R"({"name":"No version"})");
    writeText(root / "bundles" / "e.json", R"({"name":"Ignored","version":1})");
    store.save(LogSelectorProfile({.name = "Shadowed"}), false);

    std::vector<LogSelectorProfileStore::LoadIssue> issues;
    const auto all = store.loadAll(&issues);
    auto expected = builtinIDs();
    expected.push_back("old-palette");
    expected.push_back("shadowed");
    EXPECT_EQ(ids(all), expected);
    const auto& converted = all[all.size() - 2];
    EXPECT_EQ(converted.version, 2); // the first bundle in file-name order wins
    EXPECT_FALSE(converted.isBuiltin);
    EXPECT_EQ(all.back().version, 1);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].file.filename(), "d.quillbundle");
}

TEST_F(ProfileStoreTest, DeleteDuplicateImportExport) {
    store.deleteProfile("nothing-here"); // no file: nothing happens
    const auto file = store.save(LogSelectorProfile({.name = "Gone"}), false);
    store.deleteProfile("Gone");
    EXPECT_FALSE(fs::exists(file));

    const auto builtin = DefaultLogSelectorProfiles::all()[1];
    const auto copy = store.duplicate(builtin, "Sports Copy");
    EXPECT_EQ(copy.id, "sports-copy");
    EXPECT_EQ(copy.name, "Sports Copy");
    EXPECT_FALSE(copy.isBuiltin);
    EXPECT_EQ(copy.fields, builtin.fields);
    EXPECT_EQ(copy.bindings, builtin.bindings);
    EXPECT_EQ(copy.lookupTables, builtin.lookupTables);
    EXPECT_EQ(copy.version, builtin.version);
    EXPECT_EQ(store.duplicate(builtin, "!!").id, "");

    const auto exported = root / "out.quillprofile";
    store.exportProfile(builtin, exported);
    EXPECT_TRUE(LogSelectorProfile::read(exported).isBuiltin);
    auto imported = store.imported(exported);
    EXPECT_FALSE(imported.isBuiltin);
    imported.isBuiltin = true;
    EXPECT_EQ(imported, builtin);
}

TEST(BuiltinProfiles, RoundTripThroughTheirDocumentsUnchanged) {
    const auto builtins = DefaultLogSelectorProfiles::all();
    EXPECT_EQ(builtins.size(), 10u);
    test::TempDir dir;
    for (const auto& profile : builtins) {
        SCOPED_TRACE(profile.id);
        const auto file = dir / (profile.id + ".quillprofile");
        profile.write(file);
        const auto back = LogSelectorProfile::read(file);
        EXPECT_EQ(back, profile);
        EXPECT_EQ(back.documentBytes(), readFile(file));
    }
}

} // namespace
