#include "app/library/LibraryViewModelLogColour.h"

#include "LibraryViewModelEditsFixture.h"
#include "core/platform/FileIO.h"
#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::app {
namespace {

using namespace test;
using core::LogFormat;

class LibraryViewModelLogColourTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        defaults->setBool("Quillon.sidecar.emitXMP", true);
    }
    std::optional<std::string> storedOverride(index::Database& db, const AssetID& clip) {
        const auto all = index::DatabaseLogDetection(db).logOverrides();
        const auto it = all.find(clip);
        return it == all.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LibraryViewModelLogColourTest, AnOverrideChangesThePictureFirstThenLandsInTheClipsOwnIndex) {
    struct Case {
        std::optional<std::string> override;
        std::optional<LogFormat> format;
    };
    const Case cases[] = {{"slog3", LogFormat::slog3},
                          {"off", std::nullopt},
                          {"bogus", std::nullopt},
                          {std::nullopt, std::nullopt}};
    std::int64_t revision = model->state().logCorrectionRevision;
    for (const Case& c : cases) {
        const auto name = c.override.value_or("automatic");
        const auto handle = model->logColour().setLogOverride(c.override, member);
        // In memory before the index answers.
        const auto& state = model->state();
        EXPECT_EQ(state.logCorrectionRevision, ++revision) << name;
        const auto format = state.logFormatByAsset.find(member);
        EXPECT_EQ(format == state.logFormatByAsset.end() ? std::nullopt : std::optional(format->second), c.format)
            << name;
        const auto override = state.logOverrideByAsset.find(member);
        EXPECT_EQ(override == state.logOverrideByAsset.end() ? std::nullopt : std::optional(override->second),
                  c.override)
            << name;
        EXPECT_FALSE(state.logApproximatedByAsset.at(member)) << name;
        ASSERT_TRUE(finished(handle));
        EXPECT_EQ(storedOverride(*own, member), c.override) << name << ": B's clip lands in B's index";
        EXPECT_EQ(storedOverride(*primary, member), std::nullopt) << name;
        EXPECT_EQ(pendingSidecars().size(), 1u) << name;
    }

    // Without a writable index the picture still changes and the sidecars are still marked.
    ASSERT_TRUE(finished(model->logColour().setLogOverride("vlog", offline)));
    EXPECT_EQ(model->state().logFormatByAsset.at(offline), LogFormat::vlog);
    EXPECT_EQ(pendingSidecars().size(), 2u);
}

TEST_F(LibraryViewModelLogColourTest, ALUTImportReplacesTheOldFileWholeOrNotAtAll) {
    const auto folder = LibraryViewModelLogColour::userLUTDirectory();
    ASSERT_EQ(folder, dir / "data" / "Quillon" / "LUTs") << "under the data home, never a shared folder";
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));
    EXPECT_TRUE(fs::is_directory(*folder)) << "asking makes the folder";

    // A clip without a format imports nothing and leaves the log view alone.
    const auto good = dir / "good.cube";
    writeFile(good, "LUT_3D_SIZE 2\nnew\n");
    model->mutableState().logViewEnabled = false;
    EXPECT_TRUE(finished(model->logColour().importLogLUT(good, local)));
    EXPECT_FALSE(model->state().logViewEnabled);
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));

    ASSERT_TRUE(finished(model->logColour().setLogOverride("slog3", local)));
    const auto target = *folder / "slog3_rec709.cube";
    ASSERT_EQ(LibraryViewModelLogColour::userLUTURL(LogFormat::slog3), target);
    const std::string old = "LUT_3D_SIZE 2\nold\n";
    writeFile(target, old);

    // A source that vanished or cannot be read: the old LUT stays byte for byte, no temporary is left,
    // and the log view is on all the same.
    fs::create_directories(dir / "a-folder.cube");
    for (const auto& source : {dir / "vanished.cube", dir / "a-folder.cube"}) {
        model->mutableState().logViewEnabled = false;
        const auto revision = model->state().logCorrectionRevision;
        ASSERT_TRUE(finished(model->logColour().importLogLUT(source, local)));
        EXPECT_EQ(core::readFile(target), old) << source;
        EXPECT_EQ(namesIn(*folder), (std::vector<std::string>{"slog3_rec709.cube"})) << source;
        EXPECT_TRUE(model->state().logViewEnabled) << source;
        EXPECT_EQ(model->state().logCorrectionRevision, revision + 1) << source;
    }

    ASSERT_TRUE(finished(model->logColour().importLogLUT(good, local)));
    EXPECT_EQ(core::readFile(target), core::readFile(good));
    EXPECT_EQ(namesIn(*folder), (std::vector<std::string>{"slog3_rec709.cube"}));
    EXPECT_TRUE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::vlog));
}

} // namespace
} // namespace quillon::app
