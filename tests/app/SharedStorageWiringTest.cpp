#include "app/scenes/SharedStorageWiring.h"
#include "LibraryViewModelFixture.h"
#include "core/media/KeelsonModel.h"

#include <mutex>

namespace quillon::app::test {
namespace {

class FakeKeelson : public core::KeelsonModel {
public:
    std::string preferredProxyKind(const fs::path&) override { return "proxy"; }
    std::optional<fs::path> readyBlobURL(const fs::path&, const std::string&, bool) override { return std::nullopt; }
    std::optional<std::string> proxyCodecString(const fs::path&, const std::string&) override { return std::nullopt; }
    std::optional<std::map<std::string, std::string>> derivativeProducers(const fs::path&) override { return std::nullopt; }
    void offerProxyContribution(const fs::path&, const fs::path&) override {}
};

using SharedStorageWiringTest = LibraryViewModelFixture;

// The roots change while no index is open; the index still reaches the shared-storage model once the
// load publishes it.
TEST_F(SharedStorageWiringTest, TheSharedStorageModelGetsTheIndexTheLoadPublishes) {
    auto keelson = std::make_shared<FakeKeelson>();
    std::vector<std::shared_ptr<index::Database>> databases;
    core::AssetJobEngine* jobs = nullptr;
    std::mutex mutex;
    std::vector<std::vector<fs::path>> refreshed;
    SharedStorageWiring wiring(*model, {keelson,
                                        [&](std::shared_ptr<index::Database> db) { databases.push_back(std::move(db)); },
                                        [&](core::AssetJobEngine* engine) { jobs = engine; },
                                        [&](const std::vector<fs::path>& roots, std::stop_token) {
                                            std::lock_guard lock(mutex);
                                            refreshed.push_back(roots);
                                        }});
    wiring.run();
    EXPECT_EQ(model->state().keelson.lock(), keelson);
    EXPECT_EQ(jobs, &model->jobs());

    open({card});
    ASSERT_TRUE(model->state().database);
    ASSERT_FALSE(databases.empty());
    EXPECT_EQ(databases.back(), model->state().database);
    EXPECT_TRUE(pumpUntil([&] {
        std::lock_guard lock(mutex);
        return !refreshed.empty() && refreshed.back() == std::vector<fs::path>{card};
    }, 5)) << refreshed.size() << " " << (refreshed.empty() || refreshed.back().empty() ? "" : refreshed.back().front().string());
}

} // namespace
} // namespace quillon::app::test
