#include "core/scan/AssetScanner.h"
#include "core/library/FolderTreeBuilder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quillon::core;
namespace fs = std::filesystem;

namespace {

MediaAsset asset(const std::string& path) {
    return MediaAsset(AssetID(path), fs::path(path), MediaKind::video, 1, std::nullopt,
                      MediaAsset::Clock::time_point{});
}

std::vector<MediaAsset> assets(std::initializer_list<const char*> paths) {
    std::vector<MediaAsset> out;
    for (const char* p : paths)
        out.push_back(asset(p));
    return out;
}

std::vector<std::string> childNames(const FolderNode& node) {
    std::vector<std::string> names;
    if (node.children)
        for (const auto& c : *node.children)
            names.push_back(c.name());
    return names;
}

TEST(FolderTree, NoAssetsGivesABareRoot) {
    const auto root = FolderTreeBuilder::build("/Vol/Shoot", {});
    EXPECT_EQ(root.name(), "Shoot");
    EXPECT_EQ(root.url(), fs::path("/Vol/Shoot"));
    EXPECT_EQ(root.id(), root.url());
    EXPECT_EQ(root.directAssetCount, 0);
    EXPECT_EQ(root.recursiveAssetCount, 0);
    EXPECT_FALSE(root.children.has_value()) << "absent, not empty";
}

TEST(FolderTree, CountsDirectAndRecursiveAssetsUpTheChain) {
    const auto root =
        FolderTreeBuilder::build("/Vol/Shoot", assets({"/Vol/Shoot/a.mov", "/Vol/Shoot/b.mov",
                                                       "/Vol/Shoot/A/B/clip.mov", "/Vol/Shoot/A/B/clip2.mov",
                                                       "/Vol/Shoot/A/x.mov", "/Vol/Shoot/C/D/E/deep.mov"}));
    EXPECT_EQ(root.directAssetCount, 2);
    EXPECT_EQ(root.recursiveAssetCount, 6);
    ASSERT_EQ(childNames(root), (std::vector<std::string>{"A", "C"}));
    const FolderNode& a = (*root.children)[0];
    EXPECT_EQ(a.url(), fs::path("/Vol/Shoot/A"));
    EXPECT_EQ(a.directAssetCount, 1);
    EXPECT_EQ(a.recursiveAssetCount, 3);
    ASSERT_EQ(childNames(a), std::vector<std::string>{"B"});
    const FolderNode& b = (*a.children)[0];
    EXPECT_EQ(b.directAssetCount, 2);
    EXPECT_EQ(b.recursiveAssetCount, 2);
    EXPECT_FALSE(b.children);
    const FolderNode& c = (*root.children)[1];
    EXPECT_EQ(c.directAssetCount, 0);
    EXPECT_EQ(c.recursiveAssetCount, 1);
    const FolderNode& e = (*(*c.children)[0].children)[0];
    EXPECT_EQ(e.name(), "E");
    EXPECT_EQ(e.directAssetCount, 1);
}

TEST(FolderTree, AssetsOutsideTheRootAreNotCounted) {
    const auto root = FolderTreeBuilder::build(
        "/Vol/Shoot", assets({"/Vol/Shoot2/a.mov", "/Vol/Shoo/b.mov", "/Other/c.mov", "/Vol/Shoot",
                              "/Vol/Shoot/../x.mov", "/Vol/Shoot/./in.mov"}));
    EXPECT_EQ(root.recursiveAssetCount, 1);
    EXPECT_EQ(root.directAssetCount, 1);
    EXPECT_FALSE(root.children);
}

TEST(FolderTree, SubfoldersComeInNaturalOrder) {
    const auto root = FolderTreeBuilder::build("/Vol", assets({"/Vol/Card 10/a.mov", "/Vol/Card 2/a.mov",
                                                               "/Vol/card 3/a.mov", "/Vol/Card 1/a.mov"}));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Card 1", "Card 2", "card 3", "Card 10"}));
}

TEST(FolderTree, RootSpellingsGiveOneTree) {
    const auto list = assets({"/Vol/Shoot/A/a.mov", "/Vol/Shoot/b.mov"});
    const auto plain = FolderTreeBuilder::build("/Vol/Shoot", list);
    EXPECT_EQ(FolderTreeBuilder::build("/Vol/Shoot/", list), plain);
    EXPECT_EQ(FolderTreeBuilder::build("/Vol/./Shoot/A/..", list).recursiveAssetCount, 2);
    EXPECT_EQ(plain.name(), "Shoot");
    const auto top = FolderTreeBuilder::build("/", list);
    EXPECT_EQ(top.name(), "/");
    EXPECT_EQ(top.recursiveAssetCount, 2) << "the file-system root holds everything";
    EXPECT_EQ(childNames(top), std::vector<std::string>{"Vol"});
}

TEST(FolderTree, BuildsFromARealScan) {
    quillon::test::TempDir dir;
    for (const char* rel : {"Day 1/Cam A/a.mov", "Day 1/Cam A/b.mov", "Day 1/Cam B/c.mov", "Day 10/d.wav",
                            "Day 2/notes.txt", "e.jpg"}) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << "x";
    }
    const auto result = AssetScanner::scan(dir.path(), ScanOptions(false, false, 1));
    const auto root = FolderTreeBuilder::build(fs::canonical(dir.path()), result.assets);
    EXPECT_EQ(root.recursiveAssetCount, 5);
    EXPECT_EQ(root.directAssetCount, 1);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Day 1", "Day 10"})) << "Day 2 holds no media";
    EXPECT_EQ(childNames((*root.children)[0]), (std::vector<std::string>{"Cam A", "Cam B"}));
}

} // namespace
