#include "core/subjects/SubjectProminence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillon::core {
namespace {

using P = SubjectProminence;

P::Input input(std::string id, std::string name, std::vector<P::SpanInput> spans = {},
               std::vector<double> areas = {}, bool mentioned = false, bool principal = false) {
    return P::Input{std::move(id), std::move(name), std::move(spans), std::move(areas), mentioned, principal};
}

std::vector<std::string> ids(const std::vector<P::Score>& scores) {
    std::vector<std::string> out;
    for (const auto& s : scores)
        out.push_back(s.subjectID);
    return out;
}

TEST(SubjectProminence, CoverageSumsSpansOverTheClipAndCapsAtOne) {
    struct Case {
        std::vector<P::SpanInput> spans;
        std::int64_t durationMs;
        double expected;
    };
    const std::vector<Case> cases{
        {{{0, 6000}}, 10000, 0.6},
        {{{0, 2000}, {5000, 9000}}, 10000, 0.6},
        {{{0, 15000}}, 10000, 1.0},              // longer than the clip
        {{{0, 6000}, {2000, 8000}}, 10000, 1.0}, // overlaps add up before the cap
        {{{0, 6000}}, 0, 0.0},
        {{{0, 6000}}, -5, 0.0},
        {{}, 10000, 0.0},
        {{{5000, 1000}, {0, 1000}}, 10000, 0.1}, // an inverted span counts 0
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(P::coverage(c.spans, c.durationMs), c.expected) << c.durationMs;
}

TEST(SubjectProminence, BoxAreaIsTheMeanOfClampedAreas) {
    struct Case {
        std::vector<double> areas;
        double expected;
    };
    const std::vector<Case> cases{
        {{}, 0.0},     {{0.1, 0.3}, 0.2},  {{1.5}, 1.0},
        {{-0.2}, 0.0}, {{1.5, -0.2}, 0.5}, {{std::numeric_limits<double>::quiet_NaN(), 0.4}, 0.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(P::boxArea(c.areas), c.expected) << c.areas.size();
}

TEST(SubjectProminence, CompositeWeighsCoverageBoxAndMentionButNotPrincipal) {
    const auto spans = std::vector<P::SpanInput>{{0, 6000}};
    const auto areas = std::vector<double>{0.1, 0.3};
    EXPECT_NEAR(P::score(input("a", "A", spans, areas, true), 10000).composite, 0.64, 1e-12);
    EXPECT_NEAR(P::score(input("a", "A", spans, areas, false), 10000).composite, 0.34, 1e-12);
    const P::Score principal = P::score(input("a", "A", spans, areas, false, true), 10000);
    EXPECT_NEAR(principal.composite, 0.34, 1e-12);
    EXPECT_TRUE(principal.isModelPrincipal);
    EXPECT_DOUBLE_EQ(principal.coverage, 0.6);
    EXPECT_DOUBLE_EQ(principal.boxArea, 0.2);
    // No duration: box area and mention alone.
    EXPECT_NEAR(P::score(input("a", "A", spans, areas, true), 0).composite, 0.34, 1e-12);
}

TEST(SubjectProminence, RankOrdersByCompositeThenNaturalNameThenInputOrder) {
    const std::vector<P::Input> inputs{
        input("p10", "Player 10", {}, {0.5}), input("low", "Aaron", {}, {0.1}),
        input("p2", "Player 2", {}, {0.5}),   input("top", "Zed", {{0, 1000}}, {}, true),
        input("twin1", "same", {}, {0.05}),   input("twin2", "Same", {}, {0.05}),
        input("twin3", "SAME", {}, {0.05}),
    };
    // Names that differ only in case compare equal: input order.
    EXPECT_EQ(ids(P::rank(inputs, 1000)),
              (std::vector<std::string>{"top", "p2", "p10", "low", "twin1", "twin2", "twin3"}));
}

TEST(SubjectProminence, DisplayOrderPutsThePrincipalSetFirst) {
    const std::vector<P::Input> inputs{
        input("b", "B", {}, {0.5}),
        input("a", "A", {}, {0.9}),
        input("c", "C", {}, {0.3}),
        input("last", "Last", {}, {0.0}, false, true),
    };
    struct Case {
        std::int64_t topN;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {1, {"a", "last", "b", "c"}}, // a principal that ranks last follows the top subject
        {2, {"a", "b", "last", "c"}},  {0, {"last", "a", "b", "c"}},
        {-3, {"last", "a", "b", "c"}}, {10, {"a", "b", "c", "last"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(P::displayOrder(inputs, 1000, c.topN)), c.expected) << c.topN;

    std::vector<P::Input> plain = inputs;
    plain.back().isModelPrincipal = false;
    EXPECT_EQ(ids(P::displayOrder(plain, 1000, 0)), ids(P::rank(plain, 1000)));
    EXPECT_EQ(P::principalSet(inputs, 1000, 1), (std::set<std::string>{"a", "last"}));
    EXPECT_EQ(P::principalSet(inputs, 1000, -1), (std::set<std::string>{"last"}));
}

TEST(SubjectProminence, ReorderPutsScoredNamesFirstOnceIgnoringCase) {
    const auto score = [](std::string name) {
        P::Score s;
        s.subjectID = name;
        s.name = std::move(name);
        return s;
    };
    struct Case {
        std::vector<std::string> names;
        std::vector<P::Score> scores;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{"Beta", "alpha", "ALPHA", "Gamma"}, {score("alpha"), score("beta")}, {"alpha", "Beta", "Gamma"}},
        {{}, {score("alpha")}, {}},
        {{"Kim", "Lee"}, {}, {"Kim", "Lee"}},
        {{"Kim", "Lee"}, {score("Nobody"), score("LEE")}, {"Lee", "Kim"}},
        {{"Kim", "kim"}, {score("Kim"), score("KIM")}, {"Kim"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::reorder(c.names, c.scores), c.expected);
}

} // namespace
} // namespace quillon::core
