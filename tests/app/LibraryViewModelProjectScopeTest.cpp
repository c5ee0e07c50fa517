#include "app/library/LibraryViewModelProjectScope.h"

#include "app/library/LibraryViewModel.h"
#include "core/platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

using core::ClipProject;
using core::ProjectMember;

core::MediaAsset clip(const std::string& name) {
    const std::string path = "/media/card/" + name + ".mov";
    return core::MediaAsset(core::AssetID(path), path, core::MediaKind::video, 1, {}, std::chrono::system_clock::now());
}

ProjectMember pin(const std::string& id, std::optional<std::string> key, const std::string& name,
                  std::optional<std::string> kind = std::nullopt, bool deleted = false) {
    return ProjectMember(id, std::move(key), "/media/card/" + name + ".mov", "i", std::nullopt, std::move(kind), deleted,
                         {}, {});
}

ClipProject project(const std::string& id, std::vector<ProjectMember> members, std::optional<std::string> parent = {},
                    std::optional<std::string> query = {}, bool deleted = false) {
    return ClipProject(ClipProject::Init{.id = id, .name = id, .deleted = deleted, .members = std::move(members),
                                         .smartQuery = std::move(query), .parentID = std::move(parent)});
}

std::vector<std::string> names(const std::vector<core::MediaAsset>& assets) {
    std::vector<std::string> out;
    for (const auto& asset : assets) out.push_back(std::filesystem::path(asset.urlText()).stem().string());
    return out;
}

class LibraryViewModelProjectScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (data.path() / "data").c_str(), 1);
        model = std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults});
        model->setAssets({clip("A"), clip("B"), clip("C"), clip("D"), clip("E")});
        auto& state = model->mutableState();
        state.assetIDByContentKey = {{"ks1:00000000000000aa:1", clip("A").id()}};
        // A pinned by content key (its path hint is stale), B by path; C excluded; D's pin deleted here.
        state.projects = {
            {"game", project("game", {pin("m1", std::nullopt, "B"), pin("m2", "ks1:00000000000000aa:1", "old/A"),
                                      pin("m3", std::nullopt, "C", "exclude"), pin("m4", std::nullopt, "D", "pin", true),
                                      pin("m5", std::nullopt, "gone")})},
            {"half", project("half", {pin("m6", std::nullopt, "A"), pin("m7", std::nullopt, "D")}, "game")},
            {"bin", project("bin", {}, "game", "rating:>=4")},
            {"old", project("old", {pin("m8", std::nullopt, "C")}, "game", std::nullopt, true)},
        };
    }
    void TearDown() override {
        model.reset();
        ::unsetenv("XDG_DATA_HOME");
    }
    quillon::test::TempDir data;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    std::unique_ptr<LibraryViewModel> model;
};

TEST_F(LibraryViewModelProjectScopeTest, ScopeJoinsSelectedProjectsAndSubProjectsOnceEach) {
    struct Case {
        const char* name;
        std::optional<std::string> active;
        std::vector<std::string> selection;
        bool binResolves;
        std::vector<std::string> scope;
        std::vector<std::string> deep;
    };
    const std::vector<std::string> all = {"A", "B", "C", "D", "E"};
    const std::vector<Case> cases = {
        {"no open project", std::nullopt, {}, true, {}, all},
        {"the open project is not loaded", "removed", {"removed"}, true, {}, all},
        {"project, its smart bin, then its sub-project", "game", {"game"}, true, {"B", "A", "E", "D"},
         {"B", "A", "E", "D"}},
        {"a smart bin without a search engine selects nothing", "game", {"game"}, false, {"B", "A", "D"},
         {"B", "A", "D"}},
        {"selection order: a clip stays at its first project", "game", {"half", "game"}, true, {"A", "D", "B", "E"},
         {"A", "D", "B", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->mutableState().activeProjectID = c.active;
        model->mutableState().projectSelection = c.selection;
        auto& scope = model->projectScope();
        if (c.binResolves) {
            scope.setSmartBinResolver([](const ClipProject& bin, bool withinParent) {
                EXPECT_EQ(bin.id, "bin");
                EXPECT_TRUE(withinParent);
                return std::vector<core::MediaAsset>{clip("E"), clip("B")};
            });
        } else {
            scope.setSmartBinResolver(nullptr);
        }
        EXPECT_EQ(names(scope.activeProjectScopeAssets()), c.scope);
        EXPECT_EQ(names(scope.deepPreCacheScope()), c.deep);
    }
}

} // namespace
} // namespace quillon::app
