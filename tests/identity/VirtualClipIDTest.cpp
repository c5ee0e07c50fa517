#include "identity/VirtualClipID.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(VirtualClipID, RefusesEmptyPartsAndNesting) {
    EXPECT_FALSE(VirtualClipID::make("", kSegment));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov", ""));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov", "----"));
    EXPECT_FALSE(VirtualClipID::make("/Vol/A001.mov#v=3f2a9c1e", kSegment)) << "virtual clips do not nest";
    EXPECT_FALSE(VirtualClipID::make("/Vol/take#v=2.mov", kSegment)) << "a parent that reads as virtual";
}

// Ids are read at their first marker and the segment part is everything after it, so an id reads back
// the same whatever wrote it.
TEST(VirtualClipID, ReadsIdsAtTheFirstMarkerKeepingTheWholeSegmentPart) {
    struct Case {
        std::string id;
        std::optional<std::string> parent; // absent: not virtual
        std::optional<std::string> segment;
    };
    const std::vector<Case> cases{
        {"/Vol/A001.mov#v=3f2a9c1e", "/Vol/A001.mov", "3f2a9c1e"},
        {"/Vol/A001.mov#v=3f2a9c1e0b7d", "/Vol/A001.mov", "3f2a9c1e0b7d"},
        {"/Vol/A001.mov#v=3F2A9C1E", "/Vol/A001.mov", "3F2A9C1E"},
        {"/Vol/A001.mov#v=äbcdéf", "/Vol/A001.mov", "äbcdéf"},
        {"/Vol/A001.mov#v=../x", "/Vol/A001.mov", "../x"},
        {"/Vol/take#v=2.mov", "/Vol/take", "2.mov"},
        {"/Vol/a#v=b#v=c", "/Vol/a", "b#v=c"},
        {"/Vol/a#v=b/c.mov", "/Vol/a", "b/c.mov"},
        {"x#v=#v=", "x", "#v="},
        {"/#v=a", "/", "a"},
        {"/Vol/A001.mov", std::nullopt, std::nullopt},
        {"#v=3f2a9c1e", std::nullopt, std::nullopt},
        {"#v=a#v=b", std::nullopt, std::nullopt},
        {"/Vol/A001.mov#v=", std::nullopt, std::nullopt},
        {"#v=", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualClipID::isVirtual(c.id), c.parent.has_value()) << c.id;
        EXPECT_EQ(VirtualClipID::parentPath(c.id), c.parent) << c.id;
        EXPECT_EQ(VirtualClipID::shortSegmentID(c.id), c.segment) << c.id;
        EXPECT_EQ(VirtualClipID::mediaPath(c.id), c.parent.value_or(c.id)) << c.id;
        if (c.parent) {
            EXPECT_EQ(VirtualClipID::rekeyed(c.id, "/Vol2/B.mov"), "/Vol2/B.mov#v=" + *c.segment) << c.id;
        } else {
            EXPECT_EQ(VirtualClipID::rekeyed(c.id, "/Vol2/B.mov"), std::nullopt) << c.id;
        }
    }
}

TEST(VirtualClipID, RekeyKeepsTheSegmentPart) {
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", "/Vol2/A001.mov"),
              "/Vol2/A001.mov#v=3f2a9c1e");
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", ""), std::nullopt);
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov", "/Vol2/A001.mov"), std::nullopt);
    EXPECT_EQ(VirtualClipID::rekeyed("/Vol/A001.mov#v=3f2a9c1e", "/Vol2/B.mov#v=12345678"), std::nullopt);
}

TEST(VirtualClipID, ShortIdLowerCasesDropsDashesAndCutsToEightCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {kSegment, "3f2a9c1e"},
        {"AB-C", "abc"},
        {"----", ""},
        {"../../etc/passwd", "../../et"},
        {"a/b.c d_e", "a/b.c d_"},
        {"ÄBC-DÉF", "äbcdéf"},
        {"ÉÉÉÉÉÉÉÉÉÉ", "éééééééé"}, // eight characters, not eight bytes
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e",
         "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [segment, expected] : cases)
        EXPECT_EQ(VirtualClipID::shortID(segment), expected) << segment;
}

TEST(VirtualClipID, SidecarNamesRefuseWhatIsNotOnePlainName) {
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", kSegment), "A001.mov.v-3f2a9c1e.quill.json");
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", "ÄB.c"), "A001.mov.v-äb.c.quill.json");
    EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", "..x"), "A001.mov.v-..x.quill.json");
    for (const std::string& badSegment :
         std::vector<std::string>{"", "----", ".", "..", "-.-.-", "../../x", "a/b", std::string("a\0b", 3)})
        EXPECT_EQ(VirtualClipID::sidecarFilename("A001.mov", badSegment), std::nullopt) << badSegment;
    for (const std::string& badParent :
         std::vector<std::string>{"", ".", "..", "a/b.mov", "../A001.mov", std::string("a\0b", 3)})
        EXPECT_EQ(VirtualClipID::sidecarFilename(badParent, kSegment), std::nullopt) << badParent;
}

} // namespace
