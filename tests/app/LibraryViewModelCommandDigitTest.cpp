#include "app/library/LibraryViewModelKeyboard.h"

#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModelSelection.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/projects/ClipProject.h"
#include "index/tables/logging/DatabaseLogFields.h"

namespace quillon::app {
namespace {

using namespace test;
using IDs = std::vector<AssetID>;

// A palette whose Ctrl+5 stamps "12" into its own "scene" field and whose Ctrl+7 stamps a take, with
// two clips of the card selected and a project open.
class CommandDigitTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
        a = id(card / "A002.mov");
        b = id(card / "A010.mp4");
        core::FieldDef::Init scene;
        scene.key = "scene";
        scene.label = "Scene";
        scene.target = core::FieldTarget::logField;
        core::FieldDef::Init take;
        take.key = "take";
        take.label = "Take";
        take.target = core::FieldTarget::logField;
        core::LogSelectorProfile::Init palette;
        palette.id = "field";
        palette.name = "Field";
        palette.fields = {core::FieldDef(scene), core::FieldDef(take)};
        palette.bindings = {core::KeyBinding(core::ModifierLayer::command, "5", core::BindingAction::stamp("scene", "12")),
                            core::KeyBinding(core::ModifierLayer::command, "7", core::BindingAction::stamp("take", "3"))};
        usePalette(palette);
        openProject();
        model->selection().select(a, SelectionWriteReason::click);
        model->selection().toggleSelect(b); // both selected, b the primary
    }
    void apply(int digit, std::optional<AssetID> anchor = std::nullopt) {
        const auto handle = model->keyboard().applyProfileCommandDigit(digit, anchor);
        ASSERT_TRUE(finished(handle));
    }
    std::optional<std::string> stored(const AssetID& clip, const std::string& key) {
        const auto fields = index::DatabaseLogFields(*model->state().database).logFields(clip);
        const auto it = fields.find(key);
        if (it == fields.end() || !it->second.value.text()) return std::nullopt;
        return *it->second.value.text();
    }
    bool inVocabulary(const std::string& tag) {
        for (const auto& entry : model->tagVocabulary().snapshot())
            if (entry.tag == tag) return true;
        return false;
    }
    std::int64_t flashSeq() const { return model->state().keyFlash ? model->state().keyFlash->seq : -1; }

    AssetID a, b;
};

TEST_F(CommandDigitTest, StampsTheSelectionAndFlashesWhatLanded) {
    ASSERT_EQ(model->state().selectedAssets, (AssetIDSet{a, b}));
    apply(5);
    EXPECT_EQ(stored(a, "scene"), "12");
    EXPECT_EQ(stored(b, "scene"), "12") << "every selected clip is a target";
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->value, KeyFlash::stamp(5, {"12"}));
    EXPECT_TRUE(inVocabulary("12"));
    EXPECT_EQ(model->state().loggedAssetIDs.count(a), 1u);

    // An anchor outside the selection is stamped alone.
    apply(7, id(card / "still.jpg"));
    EXPECT_EQ(stored(id(card / "still.jpg"), "take"), "3");
    EXPECT_EQ(stored(a, "take"), std::nullopt);
}

TEST_F(CommandDigitTest, OtherDigitsMissesAndTheProjectGate) {
    const auto before = flashSeq();
    for (const int digit : {0, 10, -1}) {
        model->keyboard().applyProfileCommandDigit(digit, std::nullopt);
        EXPECT_EQ(flashSeq(), before) << digit << " does nothing, not even a flash";
    }
    EXPECT_EQ(stored(a, "scene"), std::nullopt);
    apply(6);
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->value.kind, KeyFlash::Kind::miss);
    EXPECT_EQ(model->state().keyFlash->value.text, "\u23186");

    // The palette's own field needs a project: none open, nothing written and the gate asks for one.
    model->mutableState().activeProjectID.reset();
    apply(5);
    EXPECT_EQ(stored(a, "scene"), std::nullopt);
    ASSERT_TRUE(model->state().projectGatePrompt);
    EXPECT_EQ(model->state().projectGatePrompt->reason, "The logging palette's special fields belong to a project.");
}

// Every write refused (the clip's volume has no writable index): no stamp flash and no tag use counted.
TEST_F(CommandDigitTest, NothingLandedFlashesNotSavedAndCountsNoTag) {
    const AssetID offline = id(volB / "Gone" / "C003.mov");
    auto& state = model->mutableState();
    state.assetByID.emplace(offline, core::MediaAsset(offline, offline.rawValue(), core::MediaKind::video, 1, {},
                                                      std::chrono::system_clock::now()));
    state.materializedMemberVolume[offline] = volB;
    state.offlineAssetIDs.insert(offline);
    apply(5, offline);
    ASSERT_TRUE(model->state().keyFlash);
    EXPECT_EQ(model->state().keyFlash->value.kind, KeyFlash::Kind::blocked);
    EXPECT_EQ(model->state().keyFlash->value.text, "Ctrl+5 \u2014 not saved");
    EXPECT_FALSE(inVocabulary("12"));
}

} // namespace
} // namespace quillon::app
