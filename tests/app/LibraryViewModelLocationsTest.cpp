#include "app/library/LibraryViewModelLocations.h"

#include "LibraryViewModelFixture.h"
#include "core/platform/AccessStore.h"

namespace quillon::app {
namespace {

using namespace test;
using Property = LibraryViewModel::Property;

class LibraryViewModelLocationsTest : public LibraryViewModelFixture {
protected:
    void add(const fs::path& url) {
        const auto handle = model->locations().addLocation(url);
        ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    }
};

TEST_F(LibraryViewModelLocationsTest, AnAddedFolderIsGrantedPinnedOnceAndOpenedAlone) {
    const auto day1 = card, day2 = card / "Sub";
    open({day1, day2});

    add(day1 / "." / "Sub" / "..");
    const auto& state = model->state();
    EXPECT_EQ(state.pinnedFolders, std::vector<fs::path>{day1});
    EXPECT_TRUE(state.pinnedPathKeys.contains(day1));
    EXPECT_EQ(state.roots, std::vector<fs::path>{day1}) << "the added folder is the only root";
    EXPECT_EQ(state.loadState, LoadState::loaded(4));
    EXPECT_EQ(model->locations().accessStore().resolveGrantedBounded(1.0, false), std::vector<fs::path>{day1});

    add(day2);
    add(day1 / "");
    EXPECT_EQ(state.pinnedFolders, (std::vector<fs::path>{day1, day2})) << "an equal folder is not pinned twice";
    EXPECT_EQ(state.pinnedPathKeys.count(), 2u);
    EXPECT_EQ(state.roots, std::vector<fs::path>{day1}) << "but it is still opened as the only root";
}

TEST_F(LibraryViewModelLocationsTest, PinnedFoldersRestoreAtLaunchShowingOnlyThoseThatExist) {
    const auto day1 = volB / "Day1";
    fs::create_directories(day1);
    defaults->setStringArray(core::AccessStore::kLegacyPinnedFoldersKey,
                             {card.string(), (volB / "gone").string(), day1.string() + "/"});
    const auto launch = [&] {
        model = std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults, locator.get()});
        EXPECT_TRUE(finished(model->locations().resolvePinnedFoldersAtLaunch()));
        EXPECT_EQ(model->state().pinnedPathKeys.count(), model->state().pinnedFolders.size());
        return model->state().pinnedFolders;
    };

    EXPECT_EQ(launch(), (std::vector<fs::path>{card, day1})) << "the older list is taken over once";
    EXPECT_FALSE(defaults->contains(core::AccessStore::kLegacyPinnedFoldersKey));

    // A pinned folder that is gone is not shown but stays granted for when it comes back; the older
    // key stays absent, so nothing is taken over again.
    fs::remove(day1);
    EXPECT_EQ(launch(), std::vector<fs::path>{card});
    fs::create_directories(day1);
    EXPECT_EQ(launch(), (std::vector<fs::path>{card, day1}));
}

TEST_F(LibraryViewModelLocationsTest, TheProjectGatePromptsOnlyWithoutAProject) {
    std::vector<Property> told;
    QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property p) { told.push_back(p); });

    EXPECT_FALSE(model->locations().requireActiveProject("Subjects need a project."));
    ASSERT_TRUE(model->state().projectGatePrompt);
    EXPECT_EQ(model->state().projectGatePrompt->reason, "Subjects need a project.");
    EXPECT_EQ(told, std::vector<Property>{Property::projectGatePrompt});
    const auto first = *model->state().projectGatePrompt;
    EXPECT_FALSE(model->locations().requireActiveProject("Subjects need a project."));
    EXPECT_NE(model->state().projectGatePrompt->id, first.id) << "every refusal is a prompt of its own";

    model->mutableState().activeProjectID = "P1";
    const auto before = model->state().projectGatePrompt;
    told.clear();
    EXPECT_TRUE(model->locations().requireActiveProject("Palettes need a project."));
    EXPECT_EQ(model->state().projectGatePrompt, before);
    EXPECT_TRUE(told.empty());

    // The smart-bin editor state tells views only of a different value.
    model->assign(&LibraryState::smartBinEditor, std::optional(SmartBinEditor::create(std::nullopt)), Property::smartBinEditor);
    model->assign(&LibraryState::smartBinEditor, std::optional(SmartBinEditor::create(std::nullopt)), Property::smartBinEditor);
    model->assign(&LibraryState::smartBinEditor, std::optional(SmartBinEditor::create("P1")), Property::smartBinEditor);
    model->assign(&LibraryState::smartBinEditor, std::optional(SmartBinEditor::edit("P1")), Property::smartBinEditor);
    EXPECT_EQ(told.size(), 3u);
}

} // namespace
} // namespace quillon::app
