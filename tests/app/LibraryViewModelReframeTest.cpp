#include "app/library/LibraryViewModelReframe.h"

#include "LibraryViewModelEditsFixture.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <functional>
#include <tuple>

namespace quillon::app {
namespace {

using namespace test;
using sidecar::Reframe;

class LibraryViewModelReframeTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        defaults->setBool("Quillon.sidecar.emitXMP", true);
    }
    std::optional<Reframe> shown(const AssetID& clip) const {
        const auto& all = model->state().reframeByAsset;
        const auto it = all.find(clip);
        return it == all.end() ? std::nullopt : std::optional<Reframe>(it->second);
    }
    // What the picture shows of a reframe (its clock is stored at the index's precision).
    static auto look(const std::optional<Reframe>& r) {
        return r ? std::optional(std::tuple(r->rotationDegrees, r->mirrored, r->crop, r->fit, r->deleted))
                 : std::nullopt;
    }
};

TEST_F(LibraryViewModelReframeTest, EditsAccumulateAndComeBackToATombstone) {
    using Edit = std::function<LibraryTasks::Handle(LibraryViewModelReframe&, const AssetID&)>;
    const Edit right = [](auto& r, const auto& id) { return r.rotateReframe(id, 1); };
    const Edit left = [](auto& r, const auto& id) { return r.rotateReframe(id, -1); };
    const Edit mirror = [](auto& r, const auto& id) { return r.toggleReframeMirror(id); };
    const Edit half = [](auto& r, const auto& id) {
        return r.setReframeCrop(Reframe::Crop{0.25, 0.25, 0.5, 0.5}, id);
    };
    const Edit whole = [](auto& r, const auto& id) {
        return r.setReframeCrop(Reframe::Crop{0, 0, 1, 1}, id);
    };
    struct Step {
        Edit edit;
        double rotation;
        bool mirrored;
        bool deleted;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"four right turns, then one more",
         {{right, 90, false, false},
          {right, 180, false, false},
          {right, 270, false, false},
          {right, 0, false, true},
          {right, 90, false, false}}},
        {"a left turn", {{left, -90, false, false}, {left, -180, false, false}}},
        {"mirror twice", {{mirror, 0, true, false}, {mirror, 0, false, true}}},
        {"a crop, then the whole frame", {{half, 0, false, false}, {whole, 0, false, true}}},
        {"turns accumulate unnormalised", {{left, -90, false, false}, {mirror, -90, true, false}}},
    };
    for (const Case& c : cases) {
        model->mutableState().reframeByAsset.clear();
        for (const Step& step : c.steps) {
            ASSERT_TRUE(finished(step.edit(model->reframe(), member))) << c.name;
            const auto now = shown(member);
            ASSERT_TRUE(now) << c.name;
            EXPECT_EQ(now->rotationDegrees, step.rotation) << c.name;
            EXPECT_EQ(now->mirrored, step.mirrored) << c.name;
            EXPECT_EQ(now->deleted, step.deleted) << c.name;
            EXPECT_EQ(look(index::DatabaseUserScalars(*own).reframe(member)), look(now))
                << c.name << ": in B's own index";
        }
    }
}

TEST_F(LibraryViewModelReframeTest, StoringMarksTheSidecarsAndResetWritesOnlyWhatIsThere) {
    const auto revision = model->state().tagsRevision;
    auto fit = Reframe{};
    fit.fit = Reframe::Fit::original;
    fit.mirrored = true;
    ASSERT_TRUE(finished(model->reframe().setReframe(fit, local)));
    EXPECT_EQ(model->state().tagsRevision, revision + 1);
    EXPECT_EQ(pendingSidecars().size(), 1u);

    ASSERT_TRUE(finished(model->reframe().resetReframe(local)));
    const auto reset = shown(local);
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset->deleted);
    EXPECT_EQ(reset->fit, Reframe::Fit::original) << "the tombstone keeps the fit";
    EXPECT_EQ(look(index::DatabaseUserScalars(*primary).reframe(local)), look(reset));

    // Already reset, or never reframed: nothing is written.
    const auto tags = model->state().tagsRevision;
    EXPECT_TRUE(finished(model->reframe().resetReframe(local)));
    EXPECT_TRUE(finished(model->reframe().resetReframe(member)));
    EXPECT_EQ(model->state().tagsRevision, tags);
    EXPECT_FALSE(shown(member));

    // Without a writable index the picture follows, the sidecars are marked all the same.
    ASSERT_TRUE(finished(model->reframe().rotateReframe(offline, 1)));
    EXPECT_EQ(shown(offline)->rotationDegrees, 90);
    EXPECT_EQ(model->state().tagsRevision, tags + 1);
    EXPECT_EQ(pendingSidecars().size(), 2u);

    // With no index open nothing changes, not even in memory.
    model->mutableState().database.reset();
    EXPECT_TRUE(finished(model->reframe().rotateReframe(member, 1)));
    EXPECT_FALSE(shown(member));
}

} // namespace
} // namespace quillon::app
