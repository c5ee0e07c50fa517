#include "app/library/LibraryViewModelDerivations.h"
#include "LibraryViewModelFixture.h"
#include "core/media/KeelsonModel.h"
#include "index/db/Database.h"

#include <atomic>
#include <mutex>

namespace quillon::app {
namespace {

using namespace test;
using core::DerivativeOrigin;

// A shared storage holding what the test plants, counting every question.
class FakeKeelson : public core::KeelsonModel {
public:
    std::string kind = "proxy";
    std::optional<fs::path> blob;
    std::optional<std::string> codec;
    std::optional<std::map<std::string, std::string>> producers;

    std::atomic<int> questions{0};
    std::mutex mutex;
    std::vector<std::pair<fs::path, fs::path>> offered;

    std::string preferredProxyKind(const fs::path&) override {
        ++questions;
        return kind;
    }
    std::optional<fs::path> readyBlobURL(const fs::path&, const std::string&, bool) override {
        ++questions;
        return blob;
    }
    std::optional<std::string> proxyCodecString(const fs::path&, const std::string&) override {
        ++questions;
        return codec;
    }
    std::optional<std::map<std::string, std::string>> derivativeProducers(const fs::path&) override {
        ++questions;
        return producers;
    }
    void offerProxyContribution(const fs::path& source, const fs::path& proxy) override {
        std::lock_guard lock(mutex);
        offered.emplace_back(source, proxy);
    }
};

struct Edge {
    std::string parent, child, kind;
    std::optional<std::string> tool;
    std::int64_t traveling = 0;
};

class LibraryViewModelDerivationsTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        keelson = std::make_shared<FakeKeelson>();
        model->mutableState().keelson = keelson;
        database = index::Database::inMemory();
        database->runMigrations();
        model->mutableState().database = database;
    }
    std::vector<Edge> edges() {
        index::Database::Access access(*database);
        auto s = access.prepare("SELECT parent_path, child_path, transform_kind, tool, traveling FROM derivation_edges "
                                "ORDER BY created_at, id");
        std::vector<Edge> out;
        while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.optionalText(3), s.int64(4)});
        return out;
    }
    // Runs the blocking query on a task, as the player's hook does.
    std::optional<fs::path> preferred(const fs::path& url) {
        std::optional<fs::path> answer;
        EXPECT_TRUE(finished(model->tasks().start(
            "preferred", [&](std::stop_token) { answer = model->derivations().preferredPlaybackProxy(url); })));
        return answer;
    }

    std::shared_ptr<FakeKeelson> keelson;
    std::shared_ptr<index::Database> database;
    const fs::path clip = "/media/card/A001.mov";
    const fs::path farmProxy = "/media/.keelson/blobs/A001_proxy.mp4";
};

TEST_F(LibraryViewModelDerivationsTest, AReadyDecodableFarmProxyIsUsedAndRecordedWithItsProducer) {
    keelson->blob = farmProxy;
    keelson->codec = "avc1.640028,mp4a.40.2";
    keelson->producers = std::map<std::string, std::string>{{"proxy", "farm-node-7"}};
    const auto revision = model->state().derivationsRevision;

    EXPECT_EQ(preferred(clip), farmProxy);
    const auto& provenance = model->state().derivativeProvenance;
    ASSERT_TRUE(provenance.contains(AssetID(clip.string())));
    EXPECT_EQ(provenance.at(AssetID(clip.string())).at("proxy"), DerivativeOrigin::farm("linux-farm"));
    ASSERT_TRUE(pumpUntil([&] { return model->state().derivationsRevision >= revision + 2; }))
        << "provenance and the edge each advance the revision";
    const auto stored = edges();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].parent, clip.string());
    EXPECT_EQ(stored[0].child, farmProxy.string());
    EXPECT_EQ(stored[0].kind, "proxy");
    EXPECT_EQ(stored[0].tool, "farm-node-7");
    EXPECT_EQ(stored[0].traveling, 1);
}

TEST_F(LibraryViewModelDerivationsTest, EveryBrokenLinkOfTheChainAnswersNothingAndRecordsNothing) {
    struct Case {
        std::string name;
        std::function<void(FakeKeelson&, LibraryState&)> plant;
        bool asksStorage;
    };
    const fs::path blob = farmProxy;
    const std::vector<Case> cases = {
        {"proxies disabled",
         [&](FakeKeelson& k, LibraryState& s) {
             k.blob = blob;
             s.proxyPlaybackMode = ProxyPlaybackMode::disableProxies;
         },
         false},
        {"no shared storage",
         [&](FakeKeelson& k, LibraryState& s) {
             k.blob = blob;
             s.keelson.reset();
         },
         false},
        {"no ready blob", [](FakeKeelson&, LibraryState&) {}, true},
        {"undecodable codec",
         [&](FakeKeelson& k, LibraryState&) {
             k.blob = blob;
             k.codec = "av01.0.05M.08";
         },
         true},
        {"audio proxy without a playable sound codec",
         [&](FakeKeelson& k, LibraryState&) {
             k.kind = "audio_proxy";
             k.blob = blob;
             k.codec = "flac";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keelson = std::make_shared<FakeKeelson>();
        model->mutableState().keelson = keelson;
        model->mutableState().proxyPlaybackMode = ProxyPlaybackMode::preferProxy;
        c.plant(*keelson, model->mutableState());
        const auto revision = model->state().derivationsRevision;
        EXPECT_EQ(preferred(clip), std::nullopt);
        EXPECT_EQ(keelson->questions > 0, c.asksStorage);
        EXPECT_TRUE(model->state().derivativeProvenance.empty());
        EXPECT_EQ(model->state().derivationsRevision, revision);
    }
    EXPECT_TRUE(edges().empty());
}

TEST_F(LibraryViewModelDerivationsTest, AFarmEdgeNamesTheDefaultProducerWhenTheServerNamesNone) {
    const std::vector<std::optional<std::map<std::string, std::string>>> answers = {
        std::nullopt, std::map<std::string, std::string>{{"audio_proxy", "other"}}};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        keelson->producers = answers[i];
        const auto child = fs::path("/media/.keelson/p" + std::to_string(i) + ".mp4");
        ASSERT_TRUE(finished(model->derivations().recordFarmProxyEdge(clip, child, "proxy")));
    }
    model->mutableState().keelson.reset();
    ASSERT_TRUE(finished(model->derivations().recordFarmProxyEdge(clip, "/media/.keelson/p2.mp4", "proxy")));
    const auto stored = edges();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& edge : stored) EXPECT_EQ(edge.tool, "linux-farm") << edge.child;
}

TEST_F(LibraryViewModelDerivationsTest, ALocalProxyIsOfferedEvenWithoutAnIndexAndRecordedAsMachineLocal) {
    const fs::path local = "/cache/proxies/A001.mp4";
    model->mutableState().database.reset();
    const auto revision = model->state().derivationsRevision;
    ASSERT_TRUE(finished(model->derivations().recordLocalProxyEdge(clip, local)));
    {
        std::lock_guard lock(keelson->mutex);
        ASSERT_EQ(keelson->offered.size(), 1u);
        EXPECT_EQ(keelson->offered[0], std::make_pair(clip, local));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(model->state().derivationsRevision, revision) << "nothing recorded without an index";

    model->mutableState().database = database;
    ASSERT_TRUE(finished(model->derivations().recordLocalProxyEdge(clip, local)));
    ASSERT_TRUE(pumpUntil([&] { return model->state().derivationsRevision == revision + 1; }));
    const auto stored = edges();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].tool, "ffmpeg");
    EXPECT_EQ(stored[0].traveling, 0);

    // A failed write still advances the revision; it is not reported otherwise.
    database->close();
    ASSERT_TRUE(finished(model->derivations().recordLocalProxyEdge(clip, "/cache/proxies/other.mp4")));
    EXPECT_TRUE(pumpUntil([&] { return model->state().derivationsRevision == revision + 2; }));
}

TEST_F(LibraryViewModelDerivationsTest, ALoadForgetsTheProvenanceOfThePreviousOne) {
    model->derivations().recordProvenance(AssetID(clip.string()), "filmstrip", DerivativeOrigin::local());
    EXPECT_EQ(model->state().derivationsRevision, 1);
    open({card});
    EXPECT_TRUE(model->state().derivativeProvenance.empty());
}

} // namespace
} // namespace quillon::app
