#include "app/views/menus/AssetContextMenu.h"
#include "LibraryViewModelFixture.h"
#include "Screenshot.h"
#include "app/views/menus/SidecarPresenceCache.h"
#include "core/platform/PathKey.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <gtest/gtest.h>

namespace quillon::app::test {
namespace {

using core::MediaKind;
using P = LibraryViewModel::Property;

// A row's title as the user reads it ("&&" shows one "&").
QString title(QAction* action) {
    return action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}
QMenu* submenu(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (title(action) == text) return action->menu();
    return nullptr;
}
QAction* item(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (title(action) == text) return action;
    return nullptr;
}
// The titles of the menu's rows; separators read "--".
QStringList rows(QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions()) out << (action->isSeparator() ? QStringLiteral("--") : title(action));
    return out;
}

class AssetContextMenuTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
    }
    const core::MediaAsset& asset(const fs::path& path) { return model->state().assetByID.at(id(path)); }
    void select(const std::vector<fs::path>& paths) {
        AssetIDSet set;
        for (const auto& p : paths) set.insert(id(p));
        model->assign(&LibraryState::selectedAssets, set, P::selectedAssets);
        model->assign(&LibraryState::selection, std::optional<AssetID>(id(paths.front())), P::selection);
    }
    std::unique_ptr<QMenu> menuFor(const core::MediaAsset& clicked) {
        return std::unique_ptr<QMenu>(AssetContextMenu::build(clicked, *model));
    }
    void waitForSidecarVerdict(const fs::path& media) {
        const auto key = core::PathKey::normalize(media.native());
        ASSERT_TRUE(pumpUntil([&] { return SidecarPresenceCache::shared().verdict(key).has_value(); }, 10));
    }
};

TEST_F(AssetContextMenuTest, ARightClickOnAnUnselectedVideoSelectsItAndListsTheSectionsInOrder) {
    select({card / "still.jpg", card / "Sub" / "tone.wav"});
    model->mutableState().activeLogProfileID = "none"; // an unknown palette: the standard built-in one is in force
    auto menu = menuFor(asset(card / "A010.mp4"));
    const auto& state = model->state();
    EXPECT_EQ(state.selectedAssets, AssetIDSet{id(card / "A010.mp4")});
    EXPECT_EQ(state.selection, id(card / "A010.mp4"));
    EXPECT_EQ(state.selectionAnchor, id(card / "A010.mp4"));
    EXPECT_EQ(state.selectionWriteReason, SelectionWriteReason::click);

    EXPECT_EQ(rows(*menu), (QStringList{"Open", "Open With…", "--",
                                        "Run OCR", "Run Transcription", "Find Similar Clips", "Find Subjects…", "--",
                                        "Reset AI & Log Metadata", "Reset for A/B Test…", "--",
                                        "Apply Log Transform", "--",
                                        "Move to New Folder…", "Move to Virtual Recycle Bin…", "--", "Add to Project", "--",
                                        "Reveal in the file manager", "Open Enclosing Folder", "--",
                                        "Rating", "Color Label", "Review", "--", "Apply Standard Tag", "--",
                                        "Copy File Path", "Copy File Name", "--",
                                        "Reveal XMP Sidecar", "Re-write Sidecars Now"}));
    // Commands whose operations the library has are choosable; the others are shown disabled.
    for (const char* on : {"Open", "Find Subjects…", "Reset AI & Log Metadata", "Reveal in the file manager",
                           "Copy File Path", "Re-write Sidecars Now"})
        EXPECT_TRUE(item(*menu, on)->isEnabled()) << on;
    for (const char* off : {"Run OCR", "Run Transcription", "Find Similar Clips", "Move to New Folder…"})
        EXPECT_FALSE(item(*menu, off)->isEnabled()) << off;

    QMenu* log = submenu(*menu, "Apply Log Transform");
    ASSERT_TRUE(log);
    const QStringList logRows = rows(*log);
    EXPECT_EQ(logRows.size(), 19);
    EXPECT_EQ(logRows.front(), "S-Log3");
    EXPECT_EQ(logRows.mid(15), (QStringList{"Log", "--", "Not Log (no correction)", "Auto-detect"}));
    EXPECT_EQ(log->menuAction()->toolTip(),
              "Set how this clip is interpreted for display. Runs as a job you can watch and stop in Jobs.");

    QMenu* openWith = submenu(*menu, "Open With…");
    ASSERT_TRUE(openWith);
    const QStringList withRows = rows(*openWith);
    if (withRows == QStringList{"No registered apps"}) EXPECT_FALSE(openWith->actions().front()->isEnabled());
    else EXPECT_EQ(withRows.mid(withRows.size() - 2), (QStringList{"--", "Other…"}));

    menu->adjustSize();
    menu->show();
    EXPECT_FALSE(quillon::test::saveScreenshot(*menu, "asset-context-menu-video").isEmpty());
}

TEST_F(AssetContextMenuTest, TheSectionsShownFollowTheClickedClipsKind) {
    struct Case {
        core::MediaAsset clicked;
        std::vector<QString> present;
        std::vector<QString> absent;
    };
    const auto& still = asset(card / "still.jpg");
    const auto& tone = asset(card / "Sub" / "tone.wav");
    const auto now = core::MediaAsset::Clock::now();
    const std::vector<Case> cases{
        {still, {"Run OCR", "Find Similar Clips", "Find Subjects…", "Move to New Folder…"},
         {"Run Transcription", "Apply Log Transform"}},
        {tone, {"Run Transcription", "Reset AI & Log Metadata", "Add to Project"},
         {"Run OCR", "Find Similar Clips", "Find Subjects…", "Apply Log Transform"}},
        {core::MediaAsset(id(card / "A002.mov.quill.json"), (card / "A002.mov.quill.json").string(), MediaKind::sidecar, 1,
                          std::nullopt, now),
         {"Open", "Copy File Name", "Re-write Sidecars Now"},
         {"Reset AI & Log Metadata", "Move to New Folder…", "Add to Project"}},
        {core::MediaAsset(id(card / "notes.bin"), (card / "notes.bin").string(), MediaKind::unknown, 1, std::nullopt, now),
         {"Move to New Folder…", "Add to Project"},
         {"Reset AI & Log Metadata", "Run OCR"}},
    };
    for (const auto& c : cases) {
        auto menu = menuFor(c.clicked);
        for (const auto& title : c.present) EXPECT_TRUE(item(*menu, title)) << c.clicked.urlText() << ": " << title.toStdString();
        for (const auto& title : c.absent) EXPECT_FALSE(item(*menu, title)) << c.clicked.urlText() << ": " << title.toStdString();
    }
}

TEST_F(AssetContextMenuTest, InsideAMultiSelectionTheCommandsCountAndActOnTheSelectionInGridOrder) {
    select({card / "still.jpg", card / "A010.mp4", card / "A002.mov"});
    model->assign(&LibraryState::showingRecycleBin, true, P::showingRecycleBin);
    auto menu = menuFor(asset(card / "A010.mp4"));
    EXPECT_EQ(model->state().selectedAssets.size(), 3u) << "a selected clip keeps the selection";
    for (const char* title : {"Run OCR (3 clips)", "Run Transcription (3 clips)", "Find Subjects in Selection (3 clips)…",
                              "Reset AI & Log Metadata (3 clips)", "Reset for A/B Test (3 clips)…", "Rating (3 clips)",
                              "Color Label (3 clips)", "Review (3 clips)", "Apply Log Transform (3 clips)",
                              "Move 3 Clips to New Folder…", "Restore 3 Clips", "Delete 3 Clips Permanently…",
                              "Add to Project (3 clips)", "Re-write Sidecars Now (3 clips)"})
        EXPECT_TRUE(item(*menu, title)) << title;
    EXPECT_FALSE(item(*menu, "Find Similar Clips"));
    EXPECT_FALSE(item(*menu, "Move 3 Clips to Virtual Recycle Bin…")) << "the bin is showing";
    EXPECT_EQ(item(*menu, "Re-write Sidecars Now (3 clips)")->toolTip(),
              "Write the enabled sidecars (.xmp / .quill.json) next to each of these 3 files. Enable formats in "
              "Settings ▸ Sharing & Privacy.");

    item(*menu, "Find Subjects in Selection (3 clips)…")->trigger();
    const auto& request = model->state().findSubjectsRequest;
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->id.empty());
    EXPECT_EQ(request->assetIDs, (std::vector<AssetID>{id(card / "A002.mov"), id(card / "A010.mp4"), id(card / "still.jpg")}));

    // The reset acts on the targets of the moment it is chosen.
    select({card / "A010.mp4", card / "A002.mov"});
    item(*menu, "Reset AI & Log Metadata (3 clips)")->trigger();
    EXPECT_EQ(model->state().pendingAIResetIDs, (std::vector<AssetID>{id(card / "A002.mov"), id(card / "A010.mp4")}));
    EXPECT_FALSE(model->state().pendingABResetIDs);

    // Copying names the clicked clip even inside a selection.
    item(*menu, "Copy File Path")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), (card / "A010.mp4").string());
    item(*menu, "Copy File Name")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "A010.mp4");
}

TEST_F(AssetContextMenuTest, RatingLabelAndReviewCommandsWriteTheIndex) {
    select({card / "A010.mp4", card / "A002.mov"});
    auto menu = menuFor(asset(card / "A002.mov"));
    QMenu* rating = submenu(*menu, "Rating (2 clips)");
    ASSERT_TRUE(rating);
    EXPECT_EQ(rows(*rating), (QStringList{"★☆☆☆☆", "★★☆☆☆", "★★★☆☆", "★★★★☆", "★★★★★", "--", "Clear Rating"}));
    rating->actions()[3]->trigger();
    auto db = model->state().database;
    ASSERT_TRUE(db);
    ASSERT_TRUE(pumpUntil([&] { return index::DatabaseUserScalars(*db).rating(id(card / "A010.mp4")).has_value(); }));
    EXPECT_EQ(index::DatabaseUserScalars(*db).rating(id(card / "A010.mp4")), 4);
    EXPECT_EQ(index::DatabaseUserScalars(*db).rating(id(card / "A002.mov")), 4);

    submenu(*menu, "Color Label (2 clips)")->actions()[2]->trigger(); // Green
    ASSERT_TRUE(pumpUntil([&] { return index::DatabaseUserScalars(*db).colorLabel(id(card / "A010.mp4")).has_value(); }));
    EXPECT_EQ(index::DatabaseUserScalars(*db).colorLabel(id(card / "A002.mov")), "green");

    QMenu* review = submenu(*menu, "Review (2 clips)");
    EXPECT_TRUE(item(*review, "Clear Review Flag")->isEnabled()) << "always with several clips";
    item(*review, "Flag (Pick)")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return model->state().reviewFlagByAsset.size() == 2; }));

    // One clip already picked: the item carries the mark and choosing it again clears the flag.
    select({card / "A002.mov"});
    auto single = menuFor(asset(card / "A002.mov"));
    QMenu* one = submenu(*single, "Review");
    ASSERT_TRUE(one);
    EXPECT_EQ(rows(*one), (QStringList{"Flag (Pick) ✓", "Reject", "--", "Clear Review Flag"}));
    item(*one, "Flag (Pick) ✓")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return !model->state().reviewFlagByAsset.contains(id(card / "A002.mov")); }));
    EXPECT_TRUE(pumpUntil([&] { return !index::DatabaseUserScalars(*db).reviewFlag(id(card / "A002.mov")); }))
        << "the map shows the change first, the index follows";
    EXPECT_EQ(model->state().reviewFlagByAsset.at(id(card / "A010.mp4")), 1) << "the other clip keeps its flag";

    auto again = menuFor(asset(card / "A002.mov"));
    EXPECT_FALSE(item(*submenu(*again, "Review"), "Clear Review Flag")->isEnabled()) << "one clip without a flag";
}

TEST_F(AssetContextMenuTest, TheXMPItemFollowsTheProbeAndRewritingWritesTheSidecar) {
    const fs::path media = card / "A002.mov";
    auto first = menuFor(asset(media));
    EXPECT_TRUE(item(*first, "Reveal XMP Sidecar")) << "shown while the probe runs";
    waitForSidecarVerdict(media);
    auto second = menuFor(asset(media));
    EXPECT_FALSE(item(*second, "Reveal XMP Sidecar")) << "the probe found no sidecar";
    EXPECT_EQ(item(*second, "Re-write Sidecars Now")->toolTip(),
              "Write the enabled sidecars (.xmp / .quill.json) next to this file. Enable formats in Settings ▸ "
              "Sharing & Privacy.");
    defaults->setBool("Quillon.sidecar.emitXMP", true);
    item(*second, "Re-write Sidecars Now")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(sidecar::SidecarPaths::xmpURL(media)); }));
}

TEST_F(AssetContextMenuTest, KeystoneMulticamProjectAndTagRowsFollowTheLibraryState) {
    const auto video = id(card / "A010.mp4");
    core::KeystoneVerdict verdict;
    verdict.subtype = core::KeystoneSubtype::continuousTake;
    verdict.standing = core::KeystoneStanding::keystone;
    verdict.evidence = "one roll, 4 min";
    model->mutableState().keystoneVerdictByAsset[video] = verdict;
    core::MulticamStack::Member member;
    std::vector<core::MulticamStack::Member> members(4, member);
    members[2].assetID = video.rawValue();
    model->mutableState().multicamStacksByID["s1"] =
        core::MulticamStack("s1", members, 1.0, core::MulticamStack::Provenance::audio, {}, {});
    defaults->setBool("Quillon.multicamEnabled", true);
    core::ClipProject::Init smart;
    smart.id = "p1";
    smart.name = "Finals";
    smart.smartQuery = "rating:5";
    model->mutableState().projects.emplace("p1", core::ClipProject(smart));
    model->mutableState().activeProjectID = "p1";
    core::FieldDef::Init scene;
    scene.key = "scene";
    scene.label = "Scene";
    core::LogSelectorProfile::Init palette;
    palette.id = "field";
    palette.name = "Field";
    palette.fields = {core::FieldDef(scene)};
    palette.bindings = {
        core::KeyBinding(core::ModifierLayer::command, "2", core::BindingAction::stamp("scene", "12")),
        core::KeyBinding(core::ModifierLayer::command, "10", std::vector<core::BindingAction>{}),
        core::KeyBinding(core::ModifierLayer::command, "1", core::BindingAction::stamp("take", "3")),
        core::KeyBinding(core::ModifierLayer::command, "05", core::BindingAction::stamp("scene", "5")),
        core::KeyBinding(core::ModifierLayer::command, "a", core::BindingAction::stamp("scene", "9")),
        core::KeyBinding(core::ModifierLayer::base, "3", core::BindingAction::stamp("scene", "1")),
    };
    model->mutableState().logProfiles = {core::LogSelectorProfile(palette)};
    model->mutableState().activeLogProfileID = "field";

    auto menu = menuFor(asset(card / "A010.mp4"));
    const QStringList all = rows(*menu);
    const auto at = all.indexOf("Show Stack (4 angles)");
    ASSERT_GE(at, 0);
    EXPECT_EQ(all.mid(at, 6), (QStringList{"Show Stack (4 angles)", "Ungroup Stack…", "--", "Chapter this interview", "--",
                                            "Apply Log Transform"}));
    EXPECT_EQ(item(*menu, "Chapter this interview")->toolTip(),
              "Keystone verdict: one roll, 4 min. Runs the local framing-change pass — where the operator repositioned "
              "inside one continuous roll. Free and offline.");
    EXPECT_TRUE(item(*menu, "Remove from Smart Bin"));
    EXPECT_TRUE(item(*menu, "Move to Start of Project"));
    EXPECT_EQ(rows(*submenu(*menu, "Add to Project")), (QStringList{"Finals", "--", "New Project…"}));
    QMenu* tags = submenu(*menu, "Apply Field Tag");
    ASSERT_TRUE(tags);
    EXPECT_EQ(rows(*tags), (QStringList{"Ctrl+1   take: 3", "Ctrl+10   (applies mapped fields)", "Ctrl+2   Scene: 12"}));

    // A still never has a keystone row; switching multicam off hides the stack.
    defaults->setBool("Quillon.multicamEnabled", false);
    auto off = menuFor(asset(card / "A010.mp4"));
    EXPECT_FALSE(item(*off, "Show Stack (4 angles)"));
    model->mutableState().keystoneVerdictByAsset[video].standing = core::KeystoneStanding::notKeystone;
    auto plain = menuFor(asset(card / "A010.mp4"));
    EXPECT_FALSE(item(*plain, "Chapter this interview"));
}

TEST(AssetContextMenuText, CountTitlesAndPresetKeys) {
    EXPECT_EQ(AssetContextMenu::countTitle("Run OCR", 1), "Run OCR");
    EXPECT_EQ(AssetContextMenu::countTitle("Run OCR", 3), "Run OCR (3 clips)");
    EXPECT_EQ(AssetContextMenu::countTitle("Reset for A/B Test…", 3), "Reset for A/B Test (3 clips)…");
    // Only a number's plain decimal form names a preset: "05" and "+5" are not the preset of 5.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> keys{
        {"5", 5}, {"10", 10}, {"-5", -5}, {"0", 0}, {"05", std::nullopt}, {"+5", std::nullopt}, {"-0", std::nullopt},
        {"", std::nullopt}, {"5a", std::nullopt}, {"a", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"9223372036854775807", INT64_MAX}};
    for (const auto& [key, digit] : keys) EXPECT_EQ(AssetContextMenu::presetDigit(key), digit) << key;
}

} // namespace
} // namespace quillon::app::test
