#include "core/projects/ProjectSubject.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

ProjectSubjectAnchor anchor(const std::string& id, double at) {
    return ProjectSubjectAnchor(id, std::nullopt, 0, 0, 0, 0, 0, "positive", "", 0, {}, false, unixTime(at));
}

TEST(ProjectSubjectUpsertTest, ANewSubjectIsAppendedWithALowerCaseIdAndBothStamps) {
    const ProjectSubject other("o", "item", "Ball", "", {}, {}, {}, false, unixTime(1), unixTime(1));
    const auto cast = ProjectSubject::upsert({other}, "E-Ann", "Ann", "person", "", {"Annie"}, std::nullopt,
                                             {anchor("a1", 2)}, unixTime(7));
    ASSERT_EQ(cast.size(), 2u);
    EXPECT_EQ(cast[0], other);
    EXPECT_EQ(cast[1], ProjectSubject("e-ann", "person", "Ann", "", std::nullopt, {"Annie"}, {anchor("a1", 2)}, false,
                                      unixTime(7), unixTime(7)));
}

TEST(ProjectSubjectUpsertTest, AnExistingSubjectIsUpdatedInPlaceKeepingWhatTheCallDoesNotGive) {
    const ProjectSubject stored("e-ann", "person", "Old", "face", JerseyBinding{7, {}}, {"Annie", "A"},
                                {anchor("a2", 5)}, true, unixTime(1), unixTime(2));
    struct Case {
        const char* name;
        std::string mode;
        std::optional<JerseyBinding> binding;
        std::string expectedMode;
        JerseyBinding expectedBinding;
    };
    for (const auto& c : std::vector<Case>{{"nothing given keeps both", "", std::nullopt, "face", {7, {}}},
                                           {"given values replace", "visual", JerseyBinding{9, {}}, "visual", {9, {}}}}) {
        SCOPED_TRACE(c.name);
        const auto cast = ProjectSubject::upsert({stored}, "e-ann", "Ann Lee", "item", c.mode, {"A", "Lee"}, c.binding,
                                                 {anchor("a1", 3), anchor("a2", 9)}, unixTime(8));
        ASSERT_EQ(cast.size(), 1u);
        const auto& s = cast[0];
        EXPECT_EQ(s.name, "Ann Lee");
        EXPECT_EQ(s.kind, "item");
        EXPECT_EQ(s.recognitionMode, c.expectedMode);
        EXPECT_EQ(s.jerseyBinding, c.expectedBinding);
        EXPECT_EQ(s.aliases, (std::vector<std::string>{"Annie", "A", "Lee"}));
        ASSERT_EQ(s.anchors.size(), 2u);
        EXPECT_EQ(s.anchors[1].updatedAt, unixTime(9)) << "the later copy of a2 wins the merge";
        EXPECT_FALSE(s.deleted) << "an upsert revives a tombstone";
        EXPECT_EQ(s.createdAt, unixTime(1));
        EXPECT_EQ(s.updatedAt, unixTime(8));
    }
}

} // namespace
} // namespace quillon::core
