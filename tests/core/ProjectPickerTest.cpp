#include "core/projects/ProjectPickerTree.h"
#include "core/projects/ProjectRollup.h"
#include "core/projects/ProjectSelectionPolicy.h"
#include "core/projects/ProjectSortPolicy.h"
#include "core/library/SortField.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace quillon::core;

namespace {

ClipProject project(std::string id, std::string name, std::optional<std::string> parent = std::nullopt,
                    bool deleted = false) {
    ClipProject::Init init;
    init.id = std::move(id);
    init.name = std::move(name);
    init.deleted = deleted;
    init.parentID = std::move(parent);
    return ClipProject(std::move(init));
}

ClipProject smart(std::string id, std::string name, std::optional<std::string> parent,
                  std::optional<bool> wholeLibrary = std::nullopt) {
    auto p = project(std::move(id), std::move(name), std::move(parent));
    p.smartQuery = "tag:x";
    p.smartScopeWholeLibrary = wholeLibrary;
    return p;
}

ProjectMember member(std::string id, std::optional<std::string> key, std::string path,
                     std::optional<std::string> pin = std::nullopt, bool deleted = false) {
    return ProjectMember(id, std::move(key), std::move(path), "i", std::nullopt, std::move(pin), deleted, {},
                         {});
}

std::vector<std::string> ids(const std::vector<ProjectPickerTree::Node>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n.id() + "@" + std::to_string(n.depth));
    return out;
}

// ---- picker tree ---------------------------------------------------------------------------------

TEST(ProjectPickerTree, NestsInInputOrderAndLeavesCyclesOut) {
    const std::vector<ClipProject> list{project("a", "A"),
                                        project("c", "C", "b"),
                                        project("b", "B", "a"),
                                        project("d", "D", "a"),
                                        project("x", "X", "y"),
                                        project("y", "Y", "x"),
                                        project("gone", "G", std::nullopt, true),
                                        project("o", "O", "gone")};
    const auto roots = ProjectPickerTree::nodes(list);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].id(), "a");
    EXPECT_FALSE(roots[0].isBin());
    ASSERT_EQ(roots[0].children.size(), 2u);
    EXPECT_EQ(roots[0].children[0].id(), "b");
    EXPECT_TRUE(roots[0].children[0].isBin());
    EXPECT_EQ(roots[0].children[0].children[0].depth, 2u);
    EXPECT_EQ(ids(ProjectPickerTree::flattened(list)),
              (std::vector<std::string>{"a@0", "b@1", "c@2", "d@1", "o@0"}));
}

TEST(ProjectPickerTree, AncestorsCaptionAndLabel) {
    const std::vector<ClipProject> list{project("a", "Shoot"), project("b", "Day 1", "a"),
                                        smart("c", "Goals", "B"), project("d", "Plain", "b")};
    std::vector<std::string> names;
    for (const auto& p : ProjectPickerTree::ancestors("C", list))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Shoot", "Day 1"}));
    EXPECT_TRUE(ProjectPickerTree::ancestors("a", list).empty());
    EXPECT_FALSE(ProjectPickerTree::scopeCaption("a", list));
    EXPECT_EQ(ProjectPickerTree::scopeCaption("c", list),
              "virtual smart bin in \u201CShoot \u25B8 Day 1\u201D");
    EXPECT_EQ(ProjectPickerTree::scopeCaption("d", list), "virtual bin in \u201CShoot \u25B8 Day 1\u201D");
    EXPECT_EQ(ProjectPickerTree::scopeLabel("c", list),
              "Goals \u2014 virtual smart bin in \u201CShoot \u25B8 Day 1\u201D");
    EXPECT_EQ(ProjectPickerTree::scopeLabel("a", list), "Shoot");
    EXPECT_FALSE(ProjectPickerTree::scopeLabel("nobody", list));
}

TEST(ProjectPickerTree, AncestorsStopBeforeRepeatingAnId) {
    const std::vector<ClipProject> list{project("p", "P", "q"), project("q", "Q", "r"),
                                        project("r", "R", "q"), project("self", "S", "self")};
    std::vector<std::string> chain;
    for (const auto& p : ProjectPickerTree::ancestors("p", list))
        chain.push_back(p.id);
    EXPECT_EQ(chain, (std::vector<std::string>{"r", "q"}));
    EXPECT_TRUE(ProjectPickerTree::ancestors("self", list).empty());
}

// ---- rollup ---------------------------------------------------------------------------------------

TEST(ProjectRollup, CountsMembersOnceAcrossTheFamily) {
    auto root = project("root", "Root");
    root.members = {member("1", "kx", "/x"), member("2", "ky", "/y"), member("3", "kq", "/q", "exclude"),
                    member("4", "kd", "/d", std::nullopt, true)};
    auto bin = project("bin", "Bin", "root");
    bin.members = {member("5", "ky", "/elsewhere/y"), member("6", std::nullopt, "/z"),
                   member("7", std::nullopt, "/z")};
    const auto r = ProjectRollupPolicy::rollup("ROOT", {root, bin}, {}, {});
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.binCount, 1);
    EXPECT_TRUE(r.isExact());
    EXPECT_EQ(r.badge(), "3");
    EXPECT_EQ(r.help(),
              "3 clips across this project and 1 bin inside it. Counted once each \u2014 a clip in two bins "
              "is not counted twice.");
}

TEST(ProjectRollup, SmartBinsAddCountsOnlyWhenTheySearchBeyondTheFamily) {
    auto root = project("root", "Root");
    root.members = {member("1", "k1", "/1")};
    auto confined = smart("confined", "Confined", "root");
    confined.members = {member("2", "k2", "/2", "pin"), member("3", "k3", "/3", "exclude")};
    const auto whole = smart("whole", "Whole", "root", true);
    const std::vector<ClipProject> list{root, confined, whole};

    auto r = ProjectRollupPolicy::rollup("root", list, {{"whole", 5}, {"confined", 100}}, {});
    EXPECT_EQ(r.total, 1 + 1 + 5);
    EXPECT_EQ(r.summedBins, 1);
    EXPECT_EQ(r.binCount, 2);
    EXPECT_EQ(r.badge(), "7");
    EXPECT_EQ(r.help(),
              "7 clips across this project and 2 bins inside it. 1 smart bin searches the whole library, so "
              "its clips are ADDED to the total and a clip that is also curated here can be counted twice.");

    r = ProjectRollupPolicy::rollup("root", list, {}, {});
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(r.uncountedBins, 1);
    EXPECT_TRUE(r.isPartial());
    EXPECT_EQ(r.badge(), "2+");
    EXPECT_EQ(r.help(),
              "2 clips across this project and 2 bins inside it. 1 smart bin hasn't been evaluated on this "
              "Mac yet and is NOT included \u2014 the real total is higher.");

    // The rolled-up smart bin itself adds its count.
    const auto self = ProjectRollupPolicy::rollup("whole", list, {{"whole", 4}}, {"whole"});
    EXPECT_EQ(self.total, 4);
    EXPECT_EQ(self.binCount, 0);
    EXPECT_EQ(self.staleBins, 1);
    EXPECT_EQ(self.help(),
              "4 clips across this project and 0 bins inside it. 1 smart bin searches the whole library, "
              "so its clips are ADDED to the total and a clip that is also curated here can be counted "
              "twice. 1 smart-bin count may be out of date.");
}

TEST(ProjectRollup, HelpTextPlurals) {
    ProjectRollup r;
    r.total = 1;
    r.binCount = 3;
    r.summedBins = 2;
    r.uncountedBins = 2;
    r.staleBins = 2;
    EXPECT_EQ(r.badge(), "1+");
    EXPECT_EQ(r.help(),
              "1 clip across this project and 3 bins inside it. 2 smart bins search the whole library, so "
              "its clips are ADDED to the total and a clip that is also curated here can be counted twice. "
              "2 smart bins haven't been evaluated on this Mac yet and are NOT included \u2014 the real "
              "total is higher. 2 smart-bin counts may be out of date.");
}

// ---- selection ------------------------------------------------------------------------------------

class Selection : public ::testing::Test {
protected:
    std::vector<ClipProject> list{project("a", "A"), project("b", "B", "a"), project("c", "C", "a"),
                                  project("d", "D", "b", true), project("z", "Z")};
    std::vector<std::string> order{"a", "b", "c", "d", "e"};
    using Outcome = ProjectSelectionPolicy::Outcome;
};

TEST_F(Selection, FamiliesDecideWhatMayBeSelectedTogether) {
    EXPECT_TRUE(ProjectSelectionPolicy::coSelectable("b", "C", list));
    EXPECT_TRUE(ProjectSelectionPolicy::coSelectable("a", "b", list));
    EXPECT_FALSE(ProjectSelectionPolicy::coSelectable("a", "z", list));
    EXPECT_TRUE(ProjectSelectionPolicy::coSelectable("Q", "q", list));
    EXPECT_EQ(ProjectSelectionPolicy::coSelectableIDs("C", list), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ProjectSelectionPolicy::familyRoot("nobody", list), "nobody");
}

TEST_F(Selection, OrderedPutsUnknownIdsLast) {
    EXPECT_EQ(ProjectSelectionPolicy::ordered({"x", "b", "a"}, {"a", "b"}),
              (std::vector<std::string>{"a", "b", "x"}));
}

TEST_F(Selection, ToggleAddsRemovesAndMovesThePrimary) {
    EXPECT_EQ(ProjectSelectionPolicy::toggle("B", {"a"}, std::nullopt, order, true),
              (Outcome{{"b"}, "b", "b"}));
    EXPECT_EQ(ProjectSelectionPolicy::toggle("b", {"a"}, "a", order, false), (Outcome{{"b"}, "b", "b"}));
    EXPECT_EQ(ProjectSelectionPolicy::toggle("b", {"a"}, "a", order, true), (Outcome{{"a", "b"}, "b", "b"}));
    EXPECT_EQ(ProjectSelectionPolicy::toggle("a", {"a"}, "a", order, true), (Outcome{}));
    EXPECT_EQ(ProjectSelectionPolicy::toggle("c", {"a", "b", "c"}, "c", order, true),
              (Outcome{{"a", "b"}, "b", "c"}));
    EXPECT_EQ(ProjectSelectionPolicy::toggle("a", {"a", "b", "c"}, "c", order, true),
              (Outcome{{"b", "c"}, "c", "a"}));
}

TEST_F(Selection, RangeExtendsFromTheSameEnd) {
    const std::vector<std::string> o{"a", "b", "c", "d", "e"};
    const std::set<std::string> co{"a", "b", "c", "d", "e"};
    const auto first = ProjectSelectionPolicy::range("d", "b", std::nullopt, o, co);
    EXPECT_EQ(first, (Outcome{{"b", "c", "d"}, "d", "b"}));
    EXPECT_EQ(ProjectSelectionPolicy::range("a", first.primary, first.anchor, o, co),
              (Outcome{{"a", "b"}, "a", "b"}));
    // Only co-selectable ids in between are taken.
    EXPECT_EQ(ProjectSelectionPolicy::range("e", "a", std::nullopt, o, {"a", "c", "e"}),
              (Outcome{{"a", "c", "e"}, "e", "a"}));
    // Outside the family, or off the sidebar: a plain open.
    EXPECT_EQ(ProjectSelectionPolicy::range("e", "a", std::nullopt, o, {"a"}),
              ProjectSelectionPolicy::open("e"));
    EXPECT_EQ(ProjectSelectionPolicy::range("q", "a", std::nullopt, o, {"a", "q"}),
              ProjectSelectionPolicy::open("q"));
    EXPECT_EQ(ProjectSelectionPolicy::range("b", std::nullopt, "a", o, co),
              ProjectSelectionPolicy::open("b"));
}

// ---- sort options ---------------------------------------------------------------------------------

TEST(SortOptions, FieldsRoundTripAndMenus) {
    for (SortField f : allSortFields)
        EXPECT_EQ(sortFieldFromString(toString(f)), f);
    EXPECT_FALSE(sortFieldFromString("Name"));
    EXPECT_EQ(label(SortField::quality), "Quality (best shot)");
    EXPECT_EQ(systemImage(SortField::size), "externaldrive");
    int metadata = 0;
    for (SortField f : allSortFields)
        metadata += requiresMetadata(f) ? 1 : 0;
    EXPECT_EQ(metadata, 5);
    EXPECT_TRUE(requiresMetadata(SortField::duration));
    EXPECT_FALSE(requiresMetadata(SortField::rating));

    EXPECT_EQ(ProjectSortPolicy::menuFields(false, SortField::name).size(), 12u);
    EXPECT_EQ(ProjectSortPolicy::menuFields(false, SortField::projectOrder).size(), 13u);
    EXPECT_EQ(ProjectSortPolicy::menuFields(true, SortField::name).front(), SortField::projectOrder);
    EXPECT_EQ(ProjectSortPolicy::effectiveField(SortField::name, false, true), SortField::projectOrder);
    EXPECT_EQ(ProjectSortPolicy::effectiveField(SortField::name, true, true), SortField::name);
    EXPECT_EQ(ProjectSortPolicy::effectiveField(SortField::name, false, false), SortField::name);
    EXPECT_TRUE(ProjectSortPolicy::moveNeedsProjectOrderSwitch(SortField::name));
    EXPECT_FALSE(ProjectSortPolicy::moveNeedsProjectOrderSwitch(SortField::projectOrder));
    EXPECT_EQ(ProjectSortPolicy::projectOrdered(std::vector<int>{1, 2, 3}, false),
              (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(ProjectSortPolicy::projectOrdered(std::vector<int>{1, 2, 3}, true),
              (std::vector<int>{1, 2, 3}));
}

} // namespace
