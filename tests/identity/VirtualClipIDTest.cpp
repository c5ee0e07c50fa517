#include "identity/VirtualClipID.h"

#include <gtest/gtest.h>

using quillon::identity::VirtualClipID;

namespace {

const std::string kSegment = "3F2A9C1E-0B7D-4E8A-9C55-0123456789AB";

TEST(VirtualClipID, MakesIdsThatReadBackIntoParentAndShortId) {
    const auto id = VirtualClipID::make("/Vol/A001.mov", kSegment);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "/Vol/A001.mov#v=3f2a9c1e");
    EXPECT_TRUE(VirtualClipID::isVirtual(*id));
    EXPECT_EQ(VirtualClipID::parentPath(*id), "/Vol/A001.mov");
    EXPECT_EQ(VirtualClipID::shortSegmentID(*id), "3f2a9c1e");
    EXPECT_EQ(VirtualClipID::mediaPath(*id), "/Vol/A001.mov");
    EXPECT_EQ(VirtualClipID::make("/Vol/A001.mov", "AB-C"), "/Vol/A001.mov#v=abc")
        << "short ids may be shorter";
}

TEST(VirtualClipID, RefusesWhatWouldNotReadBack) {
    EXPECT_FALSE(VirtualClipID::make("", kSegment));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov", ""));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov", "----"));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov#v=3f2a9c1e", kSegment)) << "virtual clips do not nest";
}

TEST(VirtualClipID, ParentsHoldingTheMarkerStillReadBackExactly) {
    // Parents that merely contain the marker text (a trailing "#v=", a leading one, a real file name
    // with "#v=" inside) must come back unchanged from the ids made of them.
    for (const std::string& parent :
         std::vector<std::string>{"/Vol/A001.mov#v=", "#v=abc", "/Vol/take#v=2.mov", "/Vol/a#v=b/c.mov"}) {
        const auto id = VirtualClipID::make(parent, kSegment);
        ASSERT_TRUE(id) << parent;
        EXPECT_TRUE(VirtualClipID::isVirtual(*id)) << *id;
        EXPECT_EQ(VirtualClipID::parentPath(*id), parent) << *id;
        EXPECT_EQ(VirtualClipID::mediaPath(*id), parent) << *id;
        EXPECT_EQ(VirtualClipID::shortSegmentID(*id), "3f2a9c1e") << *id;
    }
}

TEST(VirtualClipID, RealFilePathsAreNotVirtual) {
    for (const std::string& path : std::vector<std::string>{
             "/Vol/A001.mov", "#v=3f2a9c1e", "/Vol/A001.mov#v=", "/Vol/take#v=2.mov", "/Vol/a#v=b/c.mov",
             "/Vol/A001.mov#v=3F2A9C1E", "/Vol/A001.mov#v=3f2a9c1e0"}) {
        EXPECT_FALSE(VirtualClipID::isVirtual(path)) << path;
        EXPECT_EQ(VirtualClipID::parentPath(path), std::nullopt) << path;
        EXPECT_EQ(VirtualClipID::shortSegmentID(path), std::nullopt) << path;
        EXPECT_EQ(VirtualClipID::mediaPath(path), path) << path;
    }
}

TEST(VirtualClipID, RekeyKeepsTheSegmentPart) {
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", "/Vol2/A001.mov"),
              "/Vol2/A001.mov#v=3f2a9c1e");
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", ""), std::nullopt);
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov", "/Vol2/A001.mov"), std::nullopt);
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", "/Vol2/B.mov#v=12345678"), std::nullopt);
}

TEST(VirtualClipID, ShortIdsAndSidecarNamesAreSafeFileNameParts) {
    EXPECT_EQ(VirtualClipID::shortID(kSegment), "3f2a9c1e");
    EXPECT_EQ(VirtualClipID::shortID("../../etc/passwd"), "etcpassw");
    EXPECT_EQ(VirtualClipID::shortID(std::string_view("a/b\\c.d\0e", 9)), "abcde");
    EXPECT_EQ(VirtualClipID::shortID("ÄBC-déf"), "bcdf");
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", kSegment), "A001.mov.v-3f2a9c1e.quill.json");
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", "../../x"), "A001.mov.v-x.quill.json");
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", "/.."), std::nullopt);
    for (const std::string& badParent :
         std::vector<std::string>{"", ".", "..", "a/b.mov", "../A001.mov", std::string("a\0b", 3)})
        EXPECT_EQ(VirtualClipID::sidecarFilename(badParent, kSegment), std::nullopt) << badParent;
}

} // namespace
