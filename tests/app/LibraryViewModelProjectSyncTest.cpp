#include "app/library/LibraryViewModelProjectSync.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "core/projects/ProjectStore.h"
#include "index/db/StandardizedPath.h"

namespace quillon::app {
namespace {

using namespace test;
using core::ClipProject;

class LibraryViewModelProjectSyncTest : public LibraryViewModelFixture {
protected:
    static ClipProject project(std::string id, std::string name, double updated) {
        return ClipProject(
            ClipProject::Init{.id = std::move(id), .name = std::move(name), .updatedAt = core::unixTime(updated)});
    }
    // The smart bin among the library's projects, if any.
    std::optional<ClipProject> smartBin() const {
        for (const auto& [id, stored] : model->state().projects)
            if (stored.smartQuery) return stored;
        return std::nullopt;
    }
};

TEST_F(LibraryViewModelProjectSyncTest, TheRootsProjectsAreMergedInAndSavedCollectionsBecomeBinsBesideThem) {
    core::ProjectStore(volA).upsert(project("p1", "on disk", 20));
    core::ProjectStore(volB).upsert(project("p2", "elsewhere", 20));
    // The library already knew an older version of p1.
    model->mutableState().projects["p1"] = project("p1", "remembered", 10);
    model->mutableState().smartCollections = {{core::Uuid::random(), "Goals", "tag:goal"}};

    open({card});
    ASSERT_TRUE(pumpUntil([&] { return smartBin().has_value(); }));
    const auto& state = model->state();
    EXPECT_EQ(state.projects.at("p1").name, "on disk") << "the newer edit wins the merge";
    EXPECT_FALSE(state.projects.contains("p2")) << "only the opened roots' volume is read";
    EXPECT_EQ(state.projectHomeByID.at("p1"), core::ProjectHome::volume(volA));

    const auto bin = *smartBin();
    EXPECT_EQ(bin.name, "Goals");
    EXPECT_EQ(bin.smartQuery, "tag:goal");
    EXPECT_EQ(state.projectHomeByID.at(bin.id), core::ProjectHome::volume(volA));
    EXPECT_TRUE(core::ProjectStore(volA).read(bin.id)) << "the bin is written as a project file";
    EXPECT_TRUE(state.knownProjectRoots.contains(index::standardizedPath(volA)));

    // Reopening finds the bin on disk: no second bin is written.
    open({card});
    const auto revision = state.projectsRevision;
    ASSERT_TRUE(finished(model->tasks().start("sync", [&, generation = state.loadGeneration](std::stop_token) {
        model->projectSync().syncProjectsOnOpen(generation);
        model->projectSync().migrateSmartCollectionsIntoBins(generation);
    })));
    EXPECT_EQ(core::ProjectStore(volA).list().size(), 2u);
    EXPECT_EQ(state.projectsRevision, revision) << "nothing changed, so views are not told";
}

TEST_F(LibraryViewModelProjectSyncTest, AStaleLoadTouchesNeitherProjectsNorFiles) {
    core::ProjectStore(volA).upsert(project("p1", "on disk", 20));
    model->mutableState().roots = {card};
    model->mutableState().smartCollections = {{core::Uuid::random(), "Goals", "tag:goal"}};
    const auto stale = model->advanceLoadGeneration();
    model->advanceLoadGeneration();
    ASSERT_TRUE(finished(model->tasks().start("sync", [&](std::stop_token) {
        model->projectSync().syncProjectsOnOpen(stale);
        model->projectSync().migrateSmartCollectionsIntoBins(stale);
    })));
    EXPECT_TRUE(model->state().projects.empty());
    EXPECT_EQ(core::ProjectStore(volA).list().size(), 1u) << "no bin written for a stale load";
}

TEST_F(LibraryViewModelProjectSyncTest, EditsInQuickSuccessionMakeOneDebouncedWrite) {
    auto& state = model->mutableState();
    state.projects["p1"] = project("p1", "first", 10);
    state.projectHomeByID["p1"] = core::ProjectHome::volume(volA);
    model->projectSync().scheduleProjectWrite("p1");
    state.projects["p1"] = project("p1", "second", 11);
    model->projectSync().scheduleProjectWrite("p1");
    EXPECT_FALSE(core::ProjectStore(volA).read("p1")) << "nothing is written before the pause";
    ASSERT_TRUE(pumpUntil([&] { return core::ProjectStore(volA).read("p1").has_value(); }));
    EXPECT_EQ(core::ProjectStore(volA).read("p1")->name, "second");
    EXPECT_FALSE(model->projectSync().hasPendingProjectWrites());
}

TEST_F(LibraryViewModelProjectSyncTest, AFlushWritesPendingProjectsAtOnceAndCancelsTheirDebouncedWrites) {
    auto& state = model->mutableState();
    state.projects["p1"] = project("p1", "flushed", 10);
    state.projects["p2"] = project("p2", "homeless", 10);
    state.projects["p3"] = project("p3", "untouched", 10);
    state.projectHomeByID["p1"] = core::ProjectHome::volume(volA);
    state.projectHomeByID["p3"] = core::ProjectHome::volume(volA);
    model->projectSync().scheduleProjectWrite("p1");
    model->projectSync().scheduleProjectWrite("p2");
    ASSERT_TRUE(finished(model->projectSync().flushPendingProjectWrites()));
    EXPECT_EQ(core::ProjectStore(volA).read("p1")->name, "flushed");
    EXPECT_FALSE(core::ProjectStore(volA).read("p3")) << "only projects with a pending write";
    EXPECT_FALSE(model->projectSync().hasPendingProjectWrites());

    // The cancelled debounced write does not come later with a newer in-memory state.
    state.projects["p1"] = project("p1", "edited after the flush", 12);
    QElapsedTimer waited;
    waited.start();
    pumpUntil([&] { return waited.elapsed() > 800; });
    EXPECT_EQ(core::ProjectStore(volA).read("p1")->name, "flushed");
}

TEST_F(LibraryViewModelProjectSyncTest, OpeningRootsFlushesPendingProjectWrites) {
    auto& state = model->mutableState();
    state.projects["p1"] = project("p1", "pending", 10);
    state.projectHomeByID["p1"] = core::ProjectHome::volume(volB);
    model->projectSync().scheduleProjectWrite("p1");
    model->opening().loadRoots({card});
    EXPECT_FALSE(model->projectSync().hasPendingProjectWrites()) << "flushed as the load starts";
    ASSERT_TRUE(pumpUntil([&] { return core::ProjectStore(volB).read("p1").has_value(); }));
}

} // namespace
} // namespace quillon::app
