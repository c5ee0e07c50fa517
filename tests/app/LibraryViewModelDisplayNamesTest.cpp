#include "app/library/LibraryViewModelAnnotations.h"

#include "LibraryViewModelFixture.h"
#include "PumpUntil.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace quillon::app::test {
namespace {

using Names = std::unordered_map<AssetID, std::string>;
using Property = LibraryViewModel::Property;

// The grid of card A under a palette that names each clip by its title.
class LibraryViewModelDisplayNamesTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
        db = model->state().database;
        ASSERT_TRUE(db);
        auto& state = model->mutableState();
        state.logProfiles.push_back(core::LogSelectorProfile(
            core::LogSelectorProfile::Init{.id = "titles", .name = "Titles", .displayNameTemplate = "{title}"}));
        state.activeLogProfileID = "titles";
        mov = id(card / "A002.mov");
        mp4 = id(card / "A010.mp4");
        title(mov, "Take 0");
    }

    void title(const AssetID& clip, const std::string& text) {
        index::DatabaseUserScalars(*db).setTitle(text, clip);
    }
    const Names& names() const { return model->state().displayNameByAssetID; }
    bool namesBecome(const Names& expected) {
        return pumpUntil([&] { return names() == expected; }, 10);
    }
    // Runs the event loop long enough for any pending refresh to finish.
    static void settle() { pumpUntil([] { return false; }, 1.0); }
    static int notificationsOf(const QSignalSpy& spy, Property property) {
        int count = 0;
        for (const auto& args : spy)
            count += args.at(0).value<Property>() == property ? 1 : 0;
        return count;
    }
    void bumpTags() {
        model->annotations().setTagsRevision(model->state().tagsRevision + 1);
    }

    std::shared_ptr<index::Database> db;
    AssetID mov, mp4;
};

TEST_F(LibraryViewModelDisplayNamesTest, TurningLoggedNamesOnFillsThemAfterTheQuietPeriodAndOffEmptiesThemAtOnce) {
    EXPECT_FALSE(model->annotations().hasPendingDisplayNameRefresh());
    model->preferences().set(&LibraryState::showLoggedNames, true);
    EXPECT_EQ(defaults->boolean("Quillon.showLoggedNames"), true);
    EXPECT_EQ(names(), Names{}) << "nothing before the quiet period";
    EXPECT_TRUE(model->annotations().hasPendingDisplayNameRefresh());
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));
    EXPECT_TRUE(pumpUntil([&] { return !model->annotations().hasPendingDisplayNameRefresh(); }, 10));

    model->preferences().set(&LibraryState::showLoggedNames, false);
    EXPECT_EQ(names(), Names{}) << "emptied at once";
    EXPECT_EQ(defaults->boolean("Quillon.showLoggedNames"), false);

    // A refresh pending when the switch goes off assigns nothing.
    model->preferences().set(&LibraryState::showLoggedNames, true);
    model->preferences().set(&LibraryState::showLoggedNames, false);
    EXPECT_FALSE(model->annotations().hasPendingDisplayNameRefresh());
    settle();
    EXPECT_EQ(names(), Names{});
}

TEST_F(LibraryViewModelDisplayNamesTest, TenEditsWithinTheQuietPeriodComposeOnce) {
    model->preferences().set(&LibraryState::showLoggedNames, true);
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));
    QSignalSpy spy(model.get(), &LibraryViewModel::changed);
    for (int i = 1; i <= 10; ++i) {
        title(mov, "Take " + std::to_string(i));
        bumpTags();
    }
    EXPECT_EQ(names(), (Names{{mov, "Take 0.mov"}})) << "not before the quiet period";
    ASSERT_TRUE(namesBecome({{mov, "Take 10.mov"}}));
    settle();
    EXPECT_EQ(notificationsOf(spy, Property::displayNameByAssetID), 1) << "one composition, from the last state";
    EXPECT_EQ(notificationsOf(spy, Property::tagsRevision), 10);
}

TEST_F(LibraryViewModelDisplayNamesTest, AnUnchangedGridAndRevisionsReuseTheLastComposition) {
    model->preferences().set(&LibraryState::showLoggedNames, true);
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));

    // The index changed behind the model's back: no revision moved, so the names are not recomposed.
    title(mov, "Changed");
    title(mp4, "Second");
    QSignalSpy spy(model.get(), &LibraryViewModel::changed);
    model->annotations().scheduleDisplayNameRefresh();
    settle();
    EXPECT_EQ(names(), (Names{{mov, "Take 0.mov"}}));
    EXPECT_EQ(notificationsOf(spy, Property::displayNameByAssetID), 0);

    // Other clips in the grid are another epoch.
    model->filter().setSearchHits(std::unordered_set<AssetID>{mov, mp4});
    model->annotations().scheduleDisplayNameRefresh();
    ASSERT_TRUE(namesBecome({{mov, "Changed.mov"}, {mp4, "Second.mp4"}})) << names().size();
}

TEST_F(LibraryViewModelDisplayNamesTest, SettingTheTagsRevisionToItsValueSchedulesWithoutNotifying) {
    model->preferences().set(&LibraryState::showLoggedNames, true);
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));
    title(mov, "Retitled");
    ++model->mutableState().suggestionsRevision; // a revision of the epoch, moved without a refresh
    QSignalSpy spy(model.get(), &LibraryViewModel::changed);
    model->annotations().setTagsRevision(model->state().tagsRevision);
    ASSERT_TRUE(namesBecome({{mov, "Retitled.mov"}}));
    EXPECT_EQ(notificationsOf(spy, Property::tagsRevision), 0);
}

TEST_F(LibraryViewModelDisplayNamesTest, AnotherActivePaletteNamesTheClipsWithItsTemplate) {
    model->mutableState().logProfiles.push_back(core::LogSelectorProfile(
        core::LogSelectorProfile::Init{.id = "tagged", .name = "Tagged", .displayNameTemplate = "{title}-{original}"}));
    model->preferences().set(&LibraryState::showLoggedNames, true);
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));
    model->preferences().setActiveLogProfile("tagged");
    ASSERT_TRUE(namesBecome({{mov, "Take 0-A002.mov"}}));
}

TEST_F(LibraryViewModelDisplayNamesTest, WithoutAnOpenIndexNothingChanges) {
    model->preferences().set(&LibraryState::showLoggedNames, true);
    ASSERT_TRUE(namesBecome({{mov, "Take 0.mov"}}));
    title(mov, "Closed");
    model->mutableState().database.reset();
    bumpTags();
    settle();
    EXPECT_EQ(names(), (Names{{mov, "Take 0.mov"}}));
}

} // namespace
} // namespace quillon::app::test
