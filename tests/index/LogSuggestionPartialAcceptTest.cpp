#include "index/suggest/LogSuggestionPartialAccept.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using Texts = std::vector<std::string>;

FieldValue S(std::string s) {
    return FieldValue::scalar(std::move(s));
}
FieldValue L(Texts l) {
    return FieldValue::list(std::move(l));
}
const FieldValue C = FieldValue::cleared();

TEST(LogSuggestionPartialAcceptTest, MergeAppendsNewTextsOnlyForALists) {
    struct Case {
        FieldValue accepted;
        std::optional<FieldValue> current;
        FieldValue merged;
    };
    const std::vector<Case> cases{
        {L({"b", "C"}), L({"a", "B"}), L({"a", "B", "C"})},
        {L({"b", "B", "c"}), std::nullopt, L({"b", "c"})},
        {L({"x"}), S("X"), L({"X"})},
        {L({"x"}), S(""), L({"", "x"})},
        {L({}), C, L({})},
        {L({"a"}), L({"a", "a"}), L({"a", "a"})},
        {S("solo"), L({"a", "b"}), S("solo")},
        {C, L({"a"}), C},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(LogSuggestionPartialAccept::merge(cases[i].accepted, cases[i].current), cases[i].merged)
            << "case " << i;
}

TEST(LogSuggestionPartialAcceptTest, AsListRemovingAndReconciled) {
    using namespace LogSuggestionPartialAccept;
    EXPECT_EQ(asList(S("")), Texts{""});
    EXPECT_EQ(asList(L({"a", "b"})), (Texts{"a", "b"}));
    EXPECT_EQ(asList(C), Texts{});
    EXPECT_EQ(asList(std::nullopt), Texts{});

    struct Removal {
        std::string text;
        Texts list;
        std::optional<Texts> result;
    };
    const std::vector<Removal> removals{
        {"x", {"x"}, std::nullopt},
        {"y", {"x"}, Texts{"x"}},
        {"y", {}, Texts{}},
        {"X", {"x"}, Texts{"x"}},
        {"a", {"a", "b", "a"}, Texts{"b", "a"}},
    };
    for (const auto& r : removals)
        EXPECT_EQ(removing(r.text, r.list), r.result) << r.text;

    struct Reconcile {
        Texts suggested;
        Texts current;
        std::optional<Texts> result;
    };
    const std::vector<Reconcile> reconciles{
        {{"A", "b"}, {"a"}, Texts{"b"}},   {{"A", "b"}, {"a", "B"}, std::nullopt},
        {{"A", "b"}, {}, Texts{"A", "b"}}, {{}, {}, Texts{}},
        {{}, {"a"}, std::nullopt},         {{"\xC3\x89t\xC3\xA9"}, {"\xC3\xA9T\xC3\x89"}, std::nullopt},
    };
    for (std::size_t i = 0; i < reconciles.size(); ++i)
        EXPECT_EQ(reconciled(reconciles[i].suggested, reconciles[i].current), reconciles[i].result)
            << "case " << i;
}

} // namespace
} // namespace quillon::index
