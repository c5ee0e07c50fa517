#include "sidecar/files/SidecarPaths.h"
#include "sidecar/files/SidecarFollow.h"
#include "sidecar/format/VirtualClipPromotion.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quillon::sidecar {
namespace {

namespace fs = std::filesystem;

TEST(SidecarPaths, NamesBesideTheMedia) {
    struct Case {
        const char* media;
        const char* json;
        const char* xmp;
        const char* cdl;
        const char* legacy;
    };
    const Case cases[] = {
        {"/v/A001.mov", "/v/A001.mov.quill.json", "/v/A001.mov.xmp", "/v/A001.cdl", "/v/A001.xmp"},
        {"/v/IMG_0001.CR3", "/v/IMG_0001.CR3.quill.json", "/v/IMG_0001.xmp", "/v/IMG_0001.cdl",
         "/v/IMG_0001.xmp"},
        {"/v/IMG_2.JPG", "/v/IMG_2.JPG.quill.json", "/v/IMG_2.xmp", "/v/IMG_2.cdl", "/v/IMG_2.xmp"},
        {"/v/A001", "/v/A001.quill.json", "/v/A001.xmp", "/v/A001.cdl", "/v/A001.xmp"},
        {"/v/a.b.c.mov", "/v/a.b.c.mov.quill.json", "/v/a.b.c.mov.xmp", "/v/a.b.c.cdl", "/v/a.b.c.xmp"},
        {"/v/.hidden", "/v/.hidden.quill.json", "/v/.hidden.xmp", "/v/.hidden.cdl", "/v/.hidden.xmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SidecarPaths::quillJSONURL(c.media), c.json);
        EXPECT_EQ(SidecarPaths::xmpURL(c.media), c.xmp);
        EXPECT_EQ(SidecarPaths::cdlURL(c.media), c.cdl);
        EXPECT_EQ(SidecarPaths::legacyStrippedXMPURL(c.media), c.legacy);
    }
    EXPECT_EQ(SidecarPaths::stillExtensions().size(), 20u);
}

TEST(SidecarPaths, VirtualClipSidecarsRefuseNamesThatLeaveTheFolder) {
    EXPECT_EQ(SidecarPaths::quillJSONURL("/v/A001.mov", "3F2A9C1E-0000-4000-8000-000000000000"),
              fs::path("/v/A001.mov.v-3f2a9c1e.quill.json"));
    EXPECT_EQ(SidecarPaths::quillJSONURL("/v/A001.mov", "ab-cd"), fs::path("/v/A001.mov.v-abcd.quill.json"));
    EXPECT_EQ(SidecarPaths::quillJSONURL("/v/A001.mov", "ab.cd"), fs::path("/v/A001.mov.v-ab.cd.quill.json"));
    EXPECT_EQ(SidecarPaths::quillJSONURL("/v/A001.mov", "É1"), fs::path("/v/A001.mov.v-é1.quill.json"));
    const std::vector<std::string> bad{"../../etc", "a/b", "..",  ".",
                                       "",          "---", "-.-", std::string("a\0b", 3)};
    for (const auto& id : bad)
        EXPECT_FALSE(SidecarPaths::quillJSONURL("/v/A001.mov", id)) << id;
    EXPECT_FALSE(SidecarPaths::quillJSONURL(fs::path(std::string("/v/a\0b", 6)), "abc"));
    EXPECT_FALSE(SidecarPaths::quillJSONURL(fs::path("/v/.."), "abc"));

    EXPECT_EQ(SidecarPaths::quillJSONURLForAssetID("/v/A001.mov#v=3f2a9c1e", "/v/A001.mov"),
              fs::path("/v/A001.mov.v-3f2a9c1e.quill.json"));
    EXPECT_EQ(SidecarPaths::quillJSONURLForAssetID("/v/A001.mov", "/v/A001.mov"),
              fs::path("/v/A001.mov.quill.json"));
    // A virtual id whose segment part cannot name a file has no sidecar at all, never the media's own.
    EXPECT_EQ(SidecarPaths::quillJSONURLForAssetID("/v/A001.mov#v=../x", "/v/A001.mov"), std::nullopt);
    EXPECT_EQ(SidecarPaths::quillJSONURLForAssetID("/v/A001.mov#v=..", "/v/A001.mov"), std::nullopt);
    EXPECT_FALSE(SidecarPaths::xmpURLForAssetID("/v/A001.mov#v=3f2a9c1e", "/v/A001.mov"));
    EXPECT_EQ(SidecarPaths::xmpURLForAssetID("/v/A001.mov", "/v/A001.mov"), fs::path("/v/A001.mov.xmp"));
}

class SidecarFollowTest : public ::testing::Test {
protected:
    void touch(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        core::atomicWriteFile(path, content);
    }
    std::string contentOf(const fs::path& path) { return core::readFile(path); }
    test::TempDir dir;
};

TEST_F(SidecarFollowTest, VirtualClipListingIsExact) {
    for (const char* name : {"A001.mov.v-3f2a9c1e.quill.json", "A001.mov.v-00000001.quill.json",
                             "A001.mov.v-.quill.json", "A001.mov.v-abc.QUILL.JSON",
                             "A001.mov.v.abc.quill.json", "B001.mov.v-abc.quill.json", "A001.mov.quill.json"})
        touch(dir / name);
    const auto found = SidecarFollow::virtualClipSidecars(dir / "A001.mov");
    EXPECT_EQ(found, (std::vector<fs::path>{dir / "A001.mov.v-00000001.quill.json",
                                            dir / "A001.mov.v-3f2a9c1e.quill.json"}));
    EXPECT_TRUE(SidecarFollow::virtualClipSidecars(dir / "missing" / "A001.mov").empty());
}

TEST_F(SidecarFollowTest, PlanAndPerformCarryEverySidecar) {
    touch(dir / "A001.mov");
    touch(dir / "A001.mov.quill.json", "json");
    touch(dir / "A001.cdl", "cdl");
    touch(dir / "A001.mov.v-3f2a9c1d.quill.json", "virtual");
    const auto moves = SidecarFollow::plan(dir / "A001.mov", dir / "B017.mov");
    EXPECT_EQ(moves, (std::vector<SidecarMove>{
                         {dir / "A001.mov.quill.json", dir / "B017.mov.quill.json"},
                         {dir / "A001.cdl", dir / "B017.cdl"},
                         {dir / "A001.mov.v-3f2a9c1d.quill.json", dir / "B017.mov.v-3f2a9c1d.quill.json"}}));
    const auto result = SidecarFollow::perform(moves, SidecarFollow::moveSafely);
    EXPECT_EQ(result.moved, (std::vector<std::string>{"B017.mov.quill.json", "B017.cdl",
                                                      "B017.mov.v-3f2a9c1d.quill.json"}));
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(contentOf(dir / "B017.mov.v-3f2a9c1d.quill.json"), "virtual");
    // Planned moves whose source has gone are skipped silently.
    EXPECT_TRUE(SidecarFollow::perform(moves, SidecarFollow::moveSafely).isEmpty());
}

TEST_F(SidecarFollowTest, NeverReplacesADifferentFile) {
    touch(dir / "A001.mov.quill.json", "mine");
    touch(dir / "A001.mov.xmp", "mine");
    touch(dir / "B017.mov.xmp", "theirs");
    const auto result = SidecarFollow::follow(dir / "A001.mov", dir / "B017.mov");
    EXPECT_EQ(result.moved, std::vector<std::string>{"B017.mov.quill.json"});
    EXPECT_EQ(result.refused,
              std::vector<std::string>{
                  "A001.mov.xmp: a different file already owns B017.mov.xmp at the destination"});
    EXPECT_EQ(contentOf(dir / "B017.mov.xmp"), "theirs");
    EXPECT_EQ(contentOf(dir / "A001.mov.xmp"), "mine");
    EXPECT_TRUE(SidecarFollow::realCollision(dir / "B017.mov.xmp", dir / "A001.mov.xmp"));
    EXPECT_FALSE(SidecarFollow::realCollision(dir / "nothing", dir / "A001.mov.xmp"));
}

TEST_F(SidecarFollowTest, FailedMovesAreReportedAndTheRestGoOn) {
    touch(dir / "A001.mov.quill.json");
    touch(dir / "A001.mov.xmp");
    const auto result =
        SidecarFollow::follow(dir / "A001.mov", dir / "B.mov", [](const fs::path& from, const fs::path&) {
            if (from.extension() == ".json") throw std::runtime_error("disk said no");
        });
    EXPECT_EQ(result.refused, std::vector<std::string>{"A001.mov.quill.json: disk said no"});
    EXPECT_EQ(result.moved, std::vector<std::string>{"B.mov.xmp"});
}

TEST_F(SidecarFollowTest, MoveSafelyRefusesAnExistingTargetAndHandlesCaseOnlyRenames) {
    touch(dir / "a.json", "a");
    touch(dir / "b.json", "b");
    EXPECT_THROW(SidecarFollow::moveSafely(dir / "a.json", dir / "b.json"), core::FileError);
    EXPECT_EQ(contentOf(dir / "b.json"), "b");

    SidecarFollow::moveSafely(dir / "a.json", dir / "A.JSON");
    EXPECT_EQ(contentOf(dir / "A.JSON"), "a");
    EXPECT_FALSE(fs::exists(dir / "a.json"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("._oc-case-"));
}

TEST_F(SidecarFollowTest, CopyAlongsideNeverOverwrites) {
    fs::create_directories(dir / "src");
    touch(dir / "src" / "A.mov.quill.json", "json");
    touch(dir / "src" / "A.mov.xmp", "xmp");
    touch(dir / "src" / "A.mov.v-11.quill.json", "v");
    touch(dir / "dst" / "A.mov.xmp", "existing");
    const auto result = SidecarFollow::copyAlongside(dir / "src" / "A.mov", dir / "dst" / "A.mov");
    EXPECT_EQ(result.moved, (std::vector<std::string>{"A.mov.quill.json", "A.mov.v-11.quill.json"}));
    EXPECT_EQ(result.refused,
              std::vector<std::string>{"A.mov.xmp already exists at the destination — left as it was"});
    EXPECT_EQ(contentOf(dir / "dst" / "A.mov.xmp"), "existing");
    EXPECT_EQ(contentOf(dir / "src" / "A.mov.quill.json"), "json");
    EXPECT_EQ(contentOf(dir / "dst" / "A.mov.quill.json"), "json");

    // Only regular files are copied: a link planted as a sidecar is refused, not followed.
    touch(dir / "secret", "secret");
    fs::create_symlink(dir / "secret", dir / "src" / "L.mov.quill.json");
    const auto linked = SidecarFollow::copyAlongside(dir / "src" / "L.mov", dir / "dst" / "L.mov");
    EXPECT_TRUE(linked.moved.empty());
    EXPECT_EQ(linked.refused.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "dst" / "L.mov.quill.json"));
}

TEST_F(SidecarFollowTest, IsSameFile) {
    touch(dir / "f");
    fs::create_hard_link(dir / "f", dir / "g");
    EXPECT_TRUE(SidecarFollow::isSameFile(dir / "f", dir / "g"));
    touch(dir / "h");
    EXPECT_FALSE(SidecarFollow::isSameFile(dir / "f", dir / "h"));
    EXPECT_TRUE(SidecarFollow::isSameFile(dir / "Missing", dir / "missing"));
}

TEST(VirtualClipPromotion, Entries) {
    using P = VirtualClipPromotion;
    EXPECT_FALSE(P::isPromoted(std::nullopt));
    EXPECT_FALSE(P::isPromoted(Segment::Fields{{"virtual", {"true"}}}));
    EXPECT_FALSE(P::isPromoted(Segment::Fields{{"virtual", {}}}));
    const Segment::Fields promoted = P::promoting(std::nullopt, std::string());
    EXPECT_EQ(promoted, (Segment::Fields{{"virtual", {"1"}}}));
    EXPECT_TRUE(P::isPromoted(promoted));
    EXPECT_FALSE(P::demoting(promoted));

    const Segment::Fields kept{{"scene", {"12"}}, {"virtual_parent_ck", {"ck:old"}}};
    EXPECT_EQ(P::promoting(kept, std::nullopt),
              (Segment::Fields{{"scene", {"12"}}, {"virtual", {"1"}}, {"virtual_parent_ck", {"ck:old"}}}));
    EXPECT_EQ(P::promoting(kept, "ck:new").at("virtual_parent_ck"), std::vector<std::string>{"ck:new"});
    EXPECT_EQ(P::authoredParentContentKey(kept), "ck:old");
    EXPECT_FALSE(P::authoredParentContentKey(Segment::Fields{{"virtual_parent_ck", {""}}}));
    EXPECT_EQ(P::demoting(P::promoting(kept, "x")), (Segment::Fields{{"scene", {"12"}}}));

    EXPECT_EQ(P::portableRef("ck:1", 1500, 4200)->rawValue(), "ck:1@1500-4200");
    EXPECT_FALSE(P::portableRef("", 0, 1));
    EXPECT_FALSE(P::portableRef(std::nullopt, 0, 1));
}

} // namespace
} // namespace quillon::sidecar
