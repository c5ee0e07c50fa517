#include "app/library/LibraryViewModelLogFieldsCache.h"

#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/FieldWrite.h"

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;
using index::FieldValue;

core::LogSelectorProfile palette(const std::string& id, std::vector<core::FieldDef> fields) {
    core::LogSelectorProfile::Init init;
    init.id = id;
    init.name = id;
    init.fields = std::move(fields);
    return core::LogSelectorProfile(init);
}

class LibraryViewModelLogFieldsCacheTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        scenes = palette("scenes", {field("scene", FieldKind::text, FieldTarget::logField)});
        takes = palette("takes", {field("take", FieldKind::text, FieldTarget::logField)});
        auto& state = model->mutableState();
        state.logProfiles = {scenes, takes};
        state.activeLogProfileID = "scenes";
        state.activeProjectID = "p1";
        index::DatabaseLogFields fields(*primary);
        fields.setLogField("scene", "12", sidecar::LogSource::user, std::nullopt, true, "scenes", local);
        fields.setLogField("take", "3", sidecar::LogSource::user, std::nullopt, true, "takes", local);
        index::DatabaseLogFields(*own).setLogField("scene", "40", sidecar::LogSource::user, std::nullopt, true,
                                                   "scenes", member);
    }
    LogInspectorLoad load(const AssetID& clip, const std::optional<core::LogSelectorProfile>& profile = std::nullopt) {
        LogInspectorLoad result;
        EXPECT_TRUE(finished(model->tasks().start("load", [&](std::stop_token) {
            result = model->logFieldsCache().loadLogInspectorBatch(clip, profile);
        })));
        return result;
    }
    std::optional<LogInspectorBatch> cached(const AssetID& clip,
                                            const std::optional<core::LogSelectorProfile>& profile = std::nullopt) {
        return model->logFieldsCache().cachedLogInspectorBatch(clip, profile);
    }

    core::LogSelectorProfile scenes, takes;
};

TEST_F(LibraryViewModelLogFieldsCacheTest, EachClipAndPaletteHasItsOwnEntryReadFromTheClipsOwnIndex) {
    EXPECT_EQ(cached(local), std::nullopt) << "nothing before a load";

    const auto underScenes = load(local);
    ASSERT_FALSE(underScenes.isUnreachable());
    EXPECT_EQ(underScenes.batch->values, (std::map<std::string, FieldValue>{{"scene", FieldValue::scalar("12")}}));
    ASSERT_EQ(underScenes.batch->orphans.size(), 1u) << "the take belongs to another palette";
    EXPECT_EQ(underScenes.batch->orphans[0].key, "take");
    EXPECT_EQ(underScenes.batch->orphans[0].profileID, "takes");

    const auto underTakes = load(local, takes);
    ASSERT_FALSE(underTakes.isUnreachable());
    EXPECT_EQ(underTakes.batch->values, (std::map<std::string, FieldValue>{{"take", FieldValue::scalar("3")}}));

    EXPECT_EQ(cached(local), underScenes.batch) << "no profile: the palette in force";
    EXPECT_EQ(cached(local, takes), underTakes.batch);

    // The member clip is read from volume B's index.
    const auto memberLoad = load(member);
    ASSERT_FALSE(memberLoad.isUnreachable());
    EXPECT_EQ(memberLoad.batch->values.at("scene"), FieldValue::scalar("40"));

    // Another palette in force finds nothing until a load under it ran.
    model->mutableState().activeLogProfileID = "takes";
    EXPECT_EQ(cached(member), std::nullopt);
    EXPECT_EQ(cached(local), underTakes.batch) << "the takes entry of the clip was loaded above";
}

TEST_F(LibraryViewModelLogFieldsCacheTest, AFieldWriteDropsEveryEntryOfItsTargetsOnly) {
    ASSERT_FALSE(load(local).isUnreachable());
    ASSERT_FALSE(load(local, takes).isUnreachable());
    ASSERT_FALSE(load(member).isUnreachable());

    const index::FieldWrite write{scenes.fields[0], FieldValue::scalar("13"), sidecar::LogSource::user, true};
    IDs landed;
    ASSERT_TRUE(finished(model->tasks().start("write", [&](std::stop_token) {
        landed = model->fieldWrites().fireFieldWrite(write, {local});
    })));
    ASSERT_EQ(landed, IDs{local});
    EXPECT_EQ(cached(local), std::nullopt);
    EXPECT_EQ(cached(local, takes), std::nullopt) << "every palette's entry of the written clip goes";
    EXPECT_TRUE(cached(member)) << "another clip's entry stays";

    const auto fresh = load(local);
    ASSERT_FALSE(fresh.isUnreachable());
    EXPECT_EQ(fresh.batch->values.at("scene"), FieldValue::scalar("13"));
}

TEST_F(LibraryViewModelLogFieldsCacheTest, AnUnreachableClipLeavesItsOlderEntryInPlace) {
    const auto before = load(local);
    ASSERT_FALSE(before.isUnreachable());

    model->mutableState().database = nullptr; // the volume's index is gone
    EXPECT_TRUE(load(local).isUnreachable());
    EXPECT_EQ(cached(local), before.batch) << "the next paint from memory still shows it";
}

} // namespace
} // namespace quillon::app
