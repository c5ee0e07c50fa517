#include "app/library/LibraryViewModelRouting.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"

namespace quillon::app {
namespace {

using namespace test;

class LibraryViewModelRoutingTest : public LibraryViewModelFixture {
protected:
    void adopt(const std::optional<fs::path>& volume, std::int64_t generation, bool stopped = false) {
        ASSERT_TRUE(finished(model->tasks().start("adopt", [&, volume, generation, stopped](std::stop_token) {
            std::stop_source source;
            if (stopped) source.request_stop();
            model->routing().adoptAsPrimaryDatabaseIfNeeded(volume, generation, source.get_token());
        })));
    }
    // The lock file of volume A's own index: present while a handle holds its lease.
    fs::path lockOfA() const {
        return index::IndexLocator::lockURL(index::IndexLocator::canonicalIndexURL(volA, locator.get()));
    }
};

TEST_F(LibraryViewModelRoutingTest, AMemberIndexBecomesThePrimaryOnlyWhileNothingNewerHappened) {
    const auto generation = model->advanceLoadGeneration();
    struct Case {
        const char* what;
        std::int64_t generation;
        bool stopped;
    };
    // Each loser opened the index (and its lease), then lost after the last wait and closed it.
    for (const auto& c : {Case{"a newer load started", generation - 1, false},
                          Case{"the adoption was cancelled", generation, true}}) {
        adopt(volA, c.generation, c.stopped);
        EXPECT_FALSE(model->state().database) << c.what;
        EXPECT_FALSE(model->state().searchEngine) << c.what;
        EXPECT_FALSE(fs::exists(lockOfA())) << c.what << ": the losing handle released its lease";
    }

    adopt(volA, generation);
    const auto primary = model->state().database;
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->isOpen());
    EXPECT_FALSE(primary->isReadOnly());
    EXPECT_EQ(model->state().searchEngine, primary);
    EXPECT_EQ(primary->url(), index::IndexLocator::canonicalIndexURL(volA, locator.get()));
    EXPECT_TRUE(fs::exists(lockOfA())) << "the adopted primary holds the lease";

    adopt(volB, generation);
    EXPECT_EQ(model->state().database, primary) << "an existing primary is never replaced";
}

TEST_F(LibraryViewModelRoutingTest, AnAdoptionFinishingAfterANewLoadStartedClosesItsHandle) {
    const auto generation = model->advanceLoadGeneration();
    std::stop_source source;
    auto adoption = model->tasks().start("adopt", [&](std::stop_token) {
        model->routing().adoptAsPrimaryDatabaseIfNeeded(volA, generation, source.get_token());
    });
    // The new load begins while the adoption is opening and migrating.
    const auto load = model->opening().loadRoots({volB});
    ASSERT_TRUE(finished(adoption));
    ASSERT_TRUE(finished(load));
    const auto primary = model->state().database;
    ASSERT_TRUE(primary);
    EXPECT_NE(primary->url(), index::IndexLocator::canonicalIndexURL(volA, locator.get()))
        << "the load's own index is the primary";
    EXPECT_FALSE(fs::exists(lockOfA()));
}

TEST_F(LibraryViewModelRoutingTest, AProjectHomeIsRecordedAndItsRootRemembered) {
    auto& routing = model->routing();
    routing.adoptHome(core::ProjectHome::appFolder, "p1");
    EXPECT_TRUE(model->state().knownProjectRoots.empty()) << "the application folder has no root";
    routing.adoptHome(core::ProjectHome::volume(volA / "Card" / ".." / "Card"), "p2");
    routing.adoptHome(core::ProjectHome::volume(volB), "p1");

    const auto& state = model->state();
    EXPECT_EQ(state.projectHomeByID.at("p1"), core::ProjectHome::volume(volB)) << "the latest home wins";
    EXPECT_EQ(state.projectHomeByID.at("p2"), core::ProjectHome::volume(card));
    EXPECT_EQ(state.knownProjectRoots,
              (std::map<std::string, fs::path>{{index::standardizedPath(card), card},
                                               {index::standardizedPath(volB), volB}}));
}

} // namespace
} // namespace quillon::app
