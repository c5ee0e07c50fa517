#include "core/platform/AccessStore.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;
using core::AccessStore;

namespace {

class AccessStoreTest : public ::testing::Test {
protected:
    AccessStoreTest() : defaults(core::UserDefaults::inMemory()), store(*defaults, std::string(kKey)) {}

    static constexpr std::string_view kKey = AccessStore::kGrantedBookmarksKey;

    fs::path folder(const std::string& name) {
        const fs::path p = dir / name;
        fs::create_directories(p);
        return p;
    }
    nlohmann::json storedJson() const {
        auto text = defaults->jsonText(kKey);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    // The stored grants' paths, in order.
    std::vector<std::string> storedPaths() const {
        std::vector<std::string> out;
        for (const auto& b : storedJson())
            out.push_back(b.value("path", std::string("?")));
        return out;
    }
    void store_(const nlohmann::json& list) { ASSERT_TRUE(defaults->setJsonText(kKey, list.dump())); }
    static std::string volumeOf(const fs::path& p) {
        auto v = core::VolumeLocator::shared().volumeFor(p);
        return v ? v->identity() : "";
    }

    test::TempDir dir;
    std::unique_ptr<core::UserDefaults> defaults;
    AccessStore store;
};

TEST_F(AccessStoreTest, AddStoresPathAndVolumeAndMovesARepeatToTheEnd) {
    const fs::path a = folder("a"), b = folder("b");
    EXPECT_EQ(store.add(dir / "x" / ".." / "a" / ""), a) << "the standardised folder is returned";
    store.add(b);
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(storedJson()[0].value("volume", ""), volumeOf(a));
    store.add(a);
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(store.accessing(), (std::set<fs::path>{a, b}));
}

TEST_F(AccessStoreTest, AFolderThatDoesNotExistIsReturnedButNotStored) {
    EXPECT_EQ(store.add(dir / "missing"), dir / "missing");
    EXPECT_FALSE(defaults->contains(kKey));
    EXPECT_TRUE(store.accessing().empty());
}

TEST_F(AccessStoreTest, RemoveDropsEveryGrantOfTheFolderAndOnlyThat) {
    const fs::path a = folder("a"), b = folder("b");
    store.add(a);
    store.add(b);
    store.remove(dir / "a" / "");
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{b}));
    EXPECT_EQ(store.accessing(), (std::set<fs::path>{b}));
    store.remove(dir / "never-granted");
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{b}));
    store.remove(b);
    EXPECT_FALSE(defaults->contains(kKey)) << "an empty list removes the key";
    EXPECT_TRUE(store.accessing().empty());
}

TEST_F(AccessStoreTest, RemoveAllClearsKeyAndAccess) {
    store.removeAll();
    EXPECT_FALSE(defaults->contains(kKey));
    store.add(folder("a"));
    store.add(folder("b"));
    store.removeAll();
    EXPECT_FALSE(defaults->contains(kKey));
    EXPECT_TRUE(store.accessing().empty());
}

TEST_F(AccessStoreTest, CanonicalPathsDropPrivateOnlyBeforeVarTmpEtc) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/private/var/folders/x", "/var/folders/x"},
        {"/private/tmp/a", "/tmp/a"},
        {"/private/etc/b", "/etc/b"},
        {"/private/other/c", "/private/other/c"},
        {"/private/var", "/private/var"},
        {"/Private/tmp/a", "/Private/tmp/a"},
        {"/data/Clips", "/data/Clips"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AccessStore::canonicalPath(in), out) << in;

    // A stored grant spelled without /private is the same folder as one spelled with it.
    store_(nlohmann::json::array({{{"path", "/var/folders/x"}}, {{"path", "/private/other/c"}}}));
    store.remove("/private/var/folders/x");
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{"/private/other/c"}));
    store.remove("/other/c");
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{"/private/other/c"}));
}

TEST_F(AccessStoreTest, StandardisedPaths) {
    EXPECT_EQ(AccessStore::standardized("/a/./b/../c/"), fs::path("/a/c"));
    EXPECT_EQ(AccessStore::standardized("/"), fs::path("/"));
    EXPECT_EQ(AccessStore::standardized("rel/x"), fs::current_path() / "rel" / "x");
}

TEST_F(AccessStoreTest, AStoredValueOfTheWrongShapeReadsAsNoGrants) {
    for (const char* bad : {"[1, 2]", "\"text\"", "{\"path\": \"/x\"}", "[{\"path\": \"/x\"}, 3]"}) {
        ASSERT_TRUE(defaults->setJsonText(kKey, bad));
        EXPECT_TRUE(store.resolveGrantedBounded(3, true).empty()) << bad;
        const fs::path a = folder("a");
        store.add(a);
        EXPECT_EQ(storedPaths(), (std::vector<std::string>{a})) << "replaced at the next save: " << bad;
    }
}

TEST_F(AccessStoreTest, ResolutionReturnsExistingFoldersInStoredOrder) {
    const fs::path a = folder("a"), gone = folder("gone"), b = folder("b");
    const fs::path file = dir / "plain-file";
    std::ofstream(file) << "x";
    store.add(a);
    store.add(gone);
    store.add(file); // exists, but cannot be listed: returned without access
    store.add(b);
    fs::remove(gone);
    AccessStore fresh(*defaults, std::string(kKey));
    const std::string before = *defaults->jsonText(kKey);

    EXPECT_EQ(fresh.resolveGrantedBounded(3, false), (std::vector<fs::path>{a, file, b}));
    EXPECT_EQ(fresh.accessing(), (std::set<fs::path>{a, b}));
    EXPECT_EQ(*defaults->jsonText(kKey), before) << "an unresolvable grant stays when not dropped";

    EXPECT_EQ(fresh.resolveGrantedBounded(3, true), (std::vector<fs::path>{a, file, b}));
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{a, file, b}));
}

TEST_F(AccessStoreTest, AGrantWithAnotherVolumeIdentityIsRefreshedInPlace) {
    const fs::path a = folder("a"), b = folder("b");
    store_(nlohmann::json::array({{{"path", a.string()}, {"volume", "uuid:not-this-volume"}},
                                  {{"path", b.string()}, {"volume", volumeOf(b)}}}));
    EXPECT_EQ(store.resolveGrantedBounded(3, false), (std::vector<fs::path>{a, b}));
    const auto list = storedJson();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].value("path", ""), a.string());
    EXPECT_EQ(list[0].value("volume", ""), volumeOf(a));
    EXPECT_EQ(list[1].value("path", ""), b.string());
}

TEST_F(AccessStoreTest, AGrantWithoutAPathMatchesNothingAndIsDroppedOnlyWhenAsked) {
    const fs::path a = folder("a");
    store_(nlohmann::json::array({{{"volume", "uuid:x"}}, {{"path", a.string()}, {"volume", volumeOf(a)}}}));
    store.add(a);
    EXPECT_EQ(storedJson().size(), 2u);
    EXPECT_EQ(store.resolveGrantedBounded(3, false), (std::vector<fs::path>{a}));
    EXPECT_EQ(storedJson().size(), 2u);
    EXPECT_EQ(store.resolveGrantedBounded(3, true), (std::vector<fs::path>{a}));
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{a}));
}

TEST_F(AccessStoreTest, NoUsableTimeLimitResolvesNothingAndKeepsEverything) {
    EXPECT_TRUE(store.resolveGrantedBounded(3, true).empty());
    EXPECT_FALSE(defaults->contains(kKey)) << "nothing stored, nothing written";
    store.add(folder("a"));
    fs::create_directories(dir / "gone");
    store.add(dir / "gone");
    fs::remove(dir / "gone");
    const std::string before = *defaults->jsonText(kKey);
    for (double limit : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        AccessStore other(*defaults, std::string(kKey));
        EXPECT_TRUE(other.resolveGrantedBounded(limit, true).empty()) << limit;
        EXPECT_TRUE(other.accessing().empty());
        EXPECT_EQ(*defaults->jsonText(kKey), before);
    }
}

TEST_F(AccessStoreTest, ChangesMadeDuringResolutionAreKept) {
    const fs::path a = folder("a"), b = folder("b"), c = folder("c"), gone = folder("gone");
    store.add(a);
    store.add(gone);
    store.add(b);
    fs::remove(gone);
    // Make `a` stale, so resolution has a refresh to write back.
    auto list = storedJson();
    list[0]["volume"] = "uuid:elsewhere";
    store_(list);

    // While the grants are being resolved, another caller grants c and withdraws b.
    std::atomic<bool> injected{false};
    core::log::setObserver([&](core::log::Level, std::string_view line) {
        if (line.find("[access] resolving") == std::string_view::npos || injected.exchange(true)) return;
        store.add(c);
        store.remove(b);
    });
    const auto resolved = store.resolveGrantedBounded(3, true);
    core::log::setObserver({});
    ASSERT_TRUE(injected);

    EXPECT_EQ(resolved, (std::vector<fs::path>{a})) << "b was withdrawn meanwhile";
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{a, c})) << "the new grant survives the write-back";
    EXPECT_EQ(storedJson()[0].value("volume", ""), volumeOf(a)) << "the refresh is still applied";
    EXPECT_EQ(store.accessing(), (std::set<fs::path>{a, gone, c})) << "dropping a grant stops no access";
}

TEST_F(AccessStoreTest, ConcurrentGrantsAreNeverLost) {
    std::vector<fs::path> folders;
    for (int i = 0; i < 40; ++i)
        folders.push_back(folder("f" + std::to_string(i)));
    for (int i = 0; i < 10; ++i)
        store.add(folders[static_cast<std::size_t>(i)]);
    std::thread adder([&] {
        for (std::size_t i = 10; i < folders.size(); ++i)
            store.add(folders[i]);
    });
    for (int round = 0; round < 5; ++round)
        store.resolveGrantedBounded(3, true);
    adder.join();
    EXPECT_EQ(storedPaths().size(), folders.size());
}

TEST_F(AccessStoreTest, NamesThatAreNotUtf8RoundTrip) {
    const fs::path odd = folder(std::string("clip\xff\xfe"));
    store.add(odd);
    ASSERT_TRUE(defaults->contains(kKey));
    EXPECT_EQ(store.resolveGrantedBounded(3, false), (std::vector<fs::path>{odd}));
    store.remove(odd);
    EXPECT_FALSE(defaults->contains(kKey));
}

TEST_F(AccessStoreTest, LegacyPinsAreMigratedOnceAndTheKeyDeleted) {
    EXPECT_TRUE(store.migrateLegacyPins({}).empty());
    EXPECT_FALSE(defaults->contains(kKey));
    EXPECT_TRUE(store.migrateLegacyPinsFromDefaults().empty());

    const fs::path a = folder("a"), b = folder("b");
    defaults->setStringArray(AccessStore::kLegacyPinnedFoldersKey,
                             {b.string(), a.string() + "/", (dir / "gone").string()});
    EXPECT_EQ(store.migrateLegacyPinsFromDefaults(), (std::vector<fs::path>{b, a, dir / "gone"}));
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{b, a}));
    EXPECT_FALSE(defaults->contains(AccessStore::kLegacyPinnedFoldersKey));

    defaults->setString(AccessStore::kLegacyPinnedFoldersKey, "not a list");
    EXPECT_TRUE(store.migrateLegacyPinsFromDefaults().empty());
    EXPECT_FALSE(defaults->contains(AccessStore::kLegacyPinnedFoldersKey));
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{b, a}));
}

TEST_F(AccessStoreTest, TheTwoStoresKeepSeparateLists) {
    AccessStore roots(*defaults, std::string(AccessStore::kProjectRootBookmarksKey));
    const fs::path a = folder("a"), b = folder("b");
    store.add(a);
    roots.add(b);
    roots.removeAll();
    EXPECT_EQ(storedPaths(), (std::vector<std::string>{a}));
    EXPECT_FALSE(defaults->contains(AccessStore::kProjectRootBookmarksKey));
    EXPECT_EQ(store.accessing(), (std::set<fs::path>{a}));
}

} // namespace
