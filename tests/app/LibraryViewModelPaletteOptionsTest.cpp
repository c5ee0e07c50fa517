#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPaletteOptions.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelProjects.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::app {
namespace {

using core::UserDefaults;
using Property = LibraryViewModel::Property;

class LibraryViewModelPaletteOptionsTest : public ::testing::Test {
protected:
    // The palettes are stored under the data folder.
    void SetUp() override { ::setenv("XDG_DATA_HOME", (data.path() / "data").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    std::unique_ptr<LibraryViewModel> build() {
        return std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults});
    }
    // The loaded palettes with this id (a user palette replaces the built-in one).
    static std::vector<core::LogSelectorProfile> loaded(const LibraryViewModel& model, const std::string& id) {
        std::vector<core::LogSelectorProfile> out;
        for (const auto& p : model.state().logProfiles)
            if (p.id == id) out.push_back(p);
        return out;
    }
    static std::vector<std::string> options(const core::LogSelectorProfile& palette, const std::string& key) {
        return palette.field(key).value().options;
    }
    quillon::test::TempDir data;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
};

std::vector<std::string> withExtra(std::vector<std::string> list, const std::string& extra) {
    list.push_back(extra);
    return list;
}

TEST_F(LibraryViewModelPaletteOptionsTest, FieldOptionIsAddedOnceTrimmedAndSurvivesReload) {
    const auto builtin = core::DefaultLogSelectorProfiles::byID("standard");
    const auto before = options(builtin, "action");
    auto model = build();
    auto& palettes = model->paletteOptions();
    struct Step {
        const char* name;
        const char* palette;
        const char* field;
        const char* value;
        bool added;
    };
    const std::vector<Step> steps = {
        {"spaces and a line break are trimmed", "standard", "action", "  Aerial \n", true},
        {"the same word in other capitals", "standard", "action", "AERIAL", false},
        {"an option the built-in has", "standard", "action", "Detail", false},
        {"blank", "standard", "action", " \t\n", false},
        {"no such field", "standard", "nope", "x", false},
        {"no such palette", "nope", "action", "x", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(palettes.addFieldOption(step.palette, step.field, step.value), step.added);
    }
    const auto expected = withExtra(before, "Aerial");
    const auto next = build();
    for (const auto* m : {model.get(), next.get()}) {
        const auto standard = loaded(*m, "standard");
        ASSERT_EQ(standard.size(), 1u);
        EXPECT_FALSE(standard[0].isBuiltin);
        EXPECT_EQ(options(standard[0], "action"), expected);
    }
}

TEST_F(LibraryViewModelPaletteOptionsTest, FieldOptionRefreshesManualProjectsCarryingThePalette) {
    auto model = build();
    const auto own = core::DefaultLogSelectorProfiles::byID("standard");
    const auto other = core::DefaultLogSelectorProfiles::byID("wedding");
    const auto project = [](std::string id, std::optional<std::string> query, core::LogSelectorProfile palette) {
        return core::ClipProject(
            core::ClipProject::Init{.id = id, .name = id, .smartQuery = std::move(query), .palette = std::move(palette)});
    };
    model->mutableState().projects = {{"manual", project("manual", std::nullopt, own)},
                                      {"smart", project("smart", "tag:goal", own)},
                                      {"elsewhere", project("elsewhere", std::nullopt, other)}};
    ASSERT_TRUE(model->paletteOptions().addFieldOption("standard", "coverage", "drone"));
    const auto& projects = model->state().projects;
    EXPECT_EQ(options(*projects.at("manual").palette, "coverage"), withExtra(options(own, "coverage"), "drone"));
    EXPECT_FALSE(projects.at("manual").palette->isBuiltin);
    EXPECT_EQ(projects.at("smart").palette, own);
    EXPECT_EQ(projects.at("elsewhere").palette, other);
}

TEST_F(LibraryViewModelPaletteOptionsTest, ActiveOptionTrimsOnlySpacesAndPrunesDroppedAIValues) {
    auto model = build();
    model->preferences().setActiveLogProfile("standard");
    const auto before = options(core::DefaultLogSelectorProfiles::byID("standard"), "action");
    const core::AssetID a("/media/card/A.mov"), b("/media/card/B.mov");
    model->assign(&LibraryState::aiDroppedByAsset,
                  std::unordered_map<core::AssetID, std::vector<DroppedAISuggestion>>{
                      {a, {{"action", "DRONE"}, {"coverage", "drone"}}}, {b, {{"action", "Drone"}}}},
                  Property::aiDroppedByAsset);
    auto& palettes = model->paletteOptions();

    palettes.addOptionToActiveProfile("action", "\tdrone  ");
    palettes.addOptionToActiveProfile("action", "DRONE");         // already there in other capitals
    palettes.addOptionToActiveProfile("action", "establishing\n"); // the line break stays: a new option
    palettes.addOptionToActiveProfile("nope", "x");

    const auto& dropped = model->state().aiDroppedByAsset;
    EXPECT_EQ(dropped.at(a), (std::vector<DroppedAISuggestion>{{"coverage", "drone"}}));
    ASSERT_TRUE(dropped.contains(b));
    EXPECT_TRUE(dropped.at(b).empty());

    // The built-in active palette was saved as a user palette, so the options outlive the model.
    auto next = build();
    EXPECT_EQ(next->state().activeLogProfileID, "standard");
    const auto standard = loaded(*next, "standard");
    ASSERT_EQ(standard.size(), 1u);
    EXPECT_FALSE(standard[0].isBuiltin);
    EXPECT_EQ(options(standard[0], "action"), withExtra(withExtra(before, "drone"), "establishing\n"));
}

TEST_F(LibraryViewModelPaletteOptionsTest, UniqueNameSkipsTheSlugsOfLoadedPalettes) {
    struct Case {
        const char* base;
        std::vector<std::string> ids;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"Game Day", {"standard"}, "Game Day"},
        {"Game Day", {"game-day"}, "Game Day 2"},
        {"Game Day!", {"game-day", "game-day-2"}, "Game Day! 3"},
        {"Game Day", {"game-day-2"}, "Game Day"},
    };
    auto model = build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::vector<core::LogSelectorProfile> profiles;
        for (const auto& id : c.ids) profiles.push_back(core::LogSelectorProfile({.id = id, .name = id}));
        model->mutableState().logProfiles = profiles;
        EXPECT_EQ(model->paletteOptions().uniqueProfileName(c.base), c.name);
    }
}

} // namespace
} // namespace quillon::app
