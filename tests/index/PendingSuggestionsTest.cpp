#include "index/suggest/PendingSuggestions.h"
#include "index/suggest/SuggestedClipNavigator.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::AssetID;
using core::ClipSuggestion;
using core::FieldSuggestion;

FieldSuggestion proposal(std::string key, std::vector<std::string> values, std::string source) {
    return FieldSuggestion{key, key, std::move(values), 0.9, std::move(source), std::nullopt};
}

std::vector<std::string> keys(const std::vector<FieldSuggestion>& fields) {
    std::vector<std::string> result;
    for (const auto& f : fields)
        result.push_back(f.key);
    return result;
}

TEST(PendingSuggestions, PendingRuleOverCurrentValues) {
    struct Case {
        const char* name;
        FieldSuggestion field;
        CurrentFieldValues current;
        bool pending;
    };
    const CurrentFieldValues save{{"result", FieldValue::scalar("save")}};
    const std::vector<Case> cases{
        {"no values, no current value", proposal("result", {}, "digest"), {}, false},
        {"no current values at all", proposal("result", {"goal"}, "ai"), {}, true},
        {"model proposal over a value", proposal("result", {"goal"}, "ai"), save, false},
        {"on-device proposal over a value", proposal("result", {"goal"}, "on-device"), save, false},
        {"digest differs from the value", proposal("result", {"goal"}, "digest"), save, true},
        {"digest differs only in case", proposal("result", {"Save"}, "digest"), save, false},
        {"digest with an extra value", proposal("result", {"save", "goal"}, "digest"), save, true},
        {"digest list in another order",
         proposal("players", {"B", "a"}, "digest"),
         {{"players", FieldValue::list({"A", "b"})}},
         true},
        {"digest list equal without case",
         proposal("players", {"ANNA", "Bo"}, "digest"),
         {{"players", FieldValue::list({"anna", "bo"})}},
         false},
        {"empty scalar is no value",
         proposal("result", {"goal"}, "ai"),
         {{"result", FieldValue::scalar("")}},
         true},
        {"cleared is no value",
         proposal("result", {"goal"}, "ai"),
         {{"result", FieldValue::cleared()}},
         true},
        {"empty list is no value",
         proposal("result", {"goal"}, "ai"),
         {{"result", FieldValue::list({})}},
         true},
        {"other field has a value", proposal("shot", {"wide"}, "ai"), save, true},
        {"digest over an empty scalar",
         proposal("result", {""}, "digest"),
         {{"result", FieldValue::scalar("")}},
         true},
    };
    for (const auto& c : cases) {
        const ClipSuggestion suggestion{{c.field}, "", 0};
        EXPECT_EQ(hasPendingFields(suggestion, c.current), c.pending) << c.name;
        EXPECT_EQ(pendingFields(suggestion, c.current).size(), c.pending ? 1u : 0u) << c.name;
    }
}

TEST(PendingSuggestions, PendingFieldsKeepFieldOrderAndWholeSuggestions) {
    const ClipSuggestion suggestion{{proposal("shot", {"wide"}, "ai"), proposal("result", {"goal"}, "ai"),
                                     proposal("team", {"home"}, "digest"), proposal("side", {}, "ai"),
                                     proposal("action", {"pass"}, "filename")},
                                    "name.mov",
                                    2};
    const CurrentFieldValues current{{"result", FieldValue::scalar("save")},
                                     {"team", FieldValue::scalar("away")}};
    const auto pending = pendingFields(suggestion, current);
    EXPECT_EQ(keys(pending), (std::vector<std::string>{"shot", "team", "action"}));
    EXPECT_EQ(pending[1], suggestion.fields[2]);
    EXPECT_FALSE(hasPendingFields(ClipSuggestion{}, {}));
}

TEST(SuggestedClipNavigator, JumpsToTheNearestPendingClip) {
    const AssetID a("/a"), b("/b"), c("/c"), d("/d"), outside("/x");
    const std::vector<AssetID> abcd{a, b, c, d};
    struct Case {
        std::vector<AssetID> order;
        std::unordered_set<AssetID> pending;
        std::optional<AssetID> from;
        bool reverse;
        std::optional<AssetID> expected;
    };
    const std::vector<Case> cases{
        {abcd, {b, d}, c, false, d},
        {abcd, {b, d}, c, true, b},
        {abcd, {b, d}, d, false, b}, // wraps forwards
        {abcd, {c, d}, a, true, d},  // wraps backwards
        {abcd, {b, d}, b, false, d}, // the current clip is skipped when another is pending
        {{a, b, c}, {b}, b, false, b},
        {{a, b, c}, {b}, b, true, b},
        {abcd, {b, c}, outside, false, b},
        {abcd, {b, c}, outside, true, c},
        {abcd, {b, c}, std::nullopt, false, b},
        {abcd, {b, c}, std::nullopt, true, c},
        {abcd, {}, b, false, std::nullopt},
        {abcd, {}, std::nullopt, true, std::nullopt},
        {abcd, {outside}, b, false, std::nullopt}, // pending clips outside the order are never reached
        {abcd, {outside}, std::nullopt, true, std::nullopt},
        {{}, {a}, a, false, std::nullopt},
        {{a, b, a, c}, {b, c}, a, false, b}, // from the current clip's first place
        {{a, b, a, c}, {b, c}, a, true, c},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& k = cases[i];
        EXPECT_EQ(SuggestedClipNavigator::jump(k.order, k.pending, k.from, k.reverse), k.expected)
            << "case " << i;
    }
}

} // namespace
} // namespace quillon::index
