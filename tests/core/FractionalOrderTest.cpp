#include "core/projects/FractionalOrder.h"
#include "core/projects/OrderStaleness.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using quillon::core::FractionalOrder;
using quillon::core::OrderStaleness;

namespace {

using Key = std::optional<std::string>;

std::optional<std::string_view> view(const Key& k) {
    return k ? std::optional<std::string_view>(*k) : std::nullopt;
}

struct Case {
    const char* op;
    Key a;
    Key b;
    const char* expected;
};

std::string run(const Case& c) {
    const std::string op = c.op;
    if (op == "append") return FractionalOrder::append(view(c.a));
    if (op == "prepend") return FractionalOrder::prepend(view(c.a));
    return FractionalOrder::between(view(c.a), view(c.b));
}

} // namespace

TEST(FractionalOrder, WorkedExamples) {
    const std::vector<Case> cases{
        {"append", std::nullopt, std::nullopt, "i"},
        {"append", "0", std::nullopt, "i"},
        {"append", "ABC", std::nullopt, "i"},
        {"append", "i", std::nullopt, "j"},
        {"append", "y", std::nullopt, "z"},
        {"append", "z", std::nullopt, "zi"},
        {"append", "zz", std::nullopt, "zzi"},
        {"append", "zzy", std::nullopt, "zzz"},
        {"append", "az", std::nullopt, "b"},
        {"prepend", std::nullopt, std::nullopt, "i"},
        {"prepend", "i", std::nullopt, "h"},
        {"prepend", "b", std::nullopt, "a"},
        {"prepend", "2", std::nullopt, "1"},
        {"prepend", "1", std::nullopt, "0i"},
        {"prepend", "0i", std::nullopt, "0h"},
        {"prepend", "01", std::nullopt, "00i"},
        {"between", std::nullopt, std::nullopt, "i"},
        {"between", "a", "c", "b"},
        {"between", "a", "d", "c"},
        {"between", "a", "b", "ai"},
        {"between", "ai", "b", "ar"},
        {"between", "i", "j", "ii"},
        {"between", "a", "a1", "a0i"},
        {"between", "az", "b", "azi"},
        {"between", "i", std::nullopt, "r"},
        {"between", "x", std::nullopt, "z"},
        {"between", "z", std::nullopt, "zi"},
        {"between", std::nullopt, "i", "9"},
        {"between", std::nullopt, "1", "0i"},
        {"between", std::nullopt, "0i", "09"},
        {"between", "a", "a", "b"},
        {"between", "a0", "a", "b"},
        {"between", "b", "a", "c"},
        // Bounds are cleaned: no digit is no bound, punctuation and trailing zeros drop out.
        {"between", "ABC-", "c", "6"},
        {"between", "b-", "d", "c"},
        {"between", "a000", "c", "b"},
        {"append", " -", std::nullopt, "i"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c), c.expected)
            << c.op << "(" << c.a.value_or("nil") << ", " << c.b.value_or("nil") << ")";
}

TEST(FractionalOrder, RepeatedAppendGrowsOnlyAfterAllZ) {
    Key previous;
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) {
        const std::string next = FractionalOrder::append(view(previous));
        ASSERT_TRUE(FractionalOrder::isValid(next)) << next;
        if (previous) {
            EXPECT_LT(*previous, next);
            const bool allZ = previous->find_first_not_of('z') == std::string::npos;
            EXPECT_EQ(next.size(), previous->size() + (allZ ? 1 : 0)) << *previous << " -> " << next;
        }
        keys.push_back(next);
        previous = next;
    }
    EXPECT_EQ(keys[0], "i");
    EXPECT_EQ(keys[17], "z");
    EXPECT_EQ(keys[18], "zi");
    EXPECT_EQ(keys[35], "zz");
    EXPECT_EQ(keys[36], "zzi");
}

TEST(FractionalOrder, RepeatedPrependNeverEndsInZero) {
    Key previous = std::string("i");
    std::vector<std::string> keys;
    for (int i = 0; i < 80; ++i) {
        const std::string next = FractionalOrder::prepend(view(previous));
        ASSERT_TRUE(FractionalOrder::isValid(next)) << next;
        EXPECT_LT(next, *previous);
        keys.push_back(next);
        previous = next;
    }
    const std::vector<std::string> expectedStart{"h", "g", "f", "e", "d", "c", "b", "a",  "9",  "8",
                                                 "7", "6", "5", "4", "3", "2", "1", "0i", "0h", "0g"};
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 20), expectedStart);
}

TEST(FractionalOrder, BetweenAFixedLowerBoundShrinks) {
    std::string upper = "b";
    std::vector<std::string> got;
    for (int i = 0; i < 6; ++i) {
        upper = FractionalOrder::between("a", upper);
        got.push_back(upper);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ai", "a9", "a5", "a3", "a2", "a1"}));
    // And on: always strictly inside, always well-formed.
    for (int i = 0; i < 200; ++i) {
        const std::string next = FractionalOrder::between("a", upper);
        ASSERT_TRUE(FractionalOrder::isValid(next));
        ASSERT_LT(std::string("a"), next);
        ASSERT_LT(next, upper);
        upper = next;
    }
}

// Random well-formed keys: between() of two different keys lies strictly inside and is at most one
// character longer than the longer bound; given greater first, it lies after both.
TEST(FractionalOrder, BetweenPropertyOnRandomKeys) {
    std::mt19937_64 rng(20240611);
    const auto randomKey = [&] {
        std::uniform_int_distribution<int> length(1, 6), digit(0, 35), last(1, 35);
        const int n = length(rng);
        std::string k;
        for (int i = 0; i + 1 < n; ++i)
            k.push_back(FractionalOrder::digits[static_cast<std::size_t>(digit(rng))]);
        k.push_back(FractionalOrder::digits[static_cast<std::size_t>(last(rng))]);
        return k;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string a = randomKey(), b = randomKey();
        if (a == b) continue;
        if (b < a) std::swap(a, b);
        const std::string mid = FractionalOrder::between(a, b);
        ASSERT_TRUE(FractionalOrder::isValid(mid)) << a << " " << b << " -> " << mid;
        ASSERT_LT(a, mid) << a << " " << b;
        ASSERT_LT(mid, b) << a << " " << b;
        ASSERT_LE(mid.size(), std::max(a.size(), b.size()) + 1) << a << " " << b << " -> " << mid;
        const std::string after = FractionalOrder::between(b, a);
        ASSERT_LT(b, after) << b << " " << a;
        const std::string appended = FractionalOrder::append(a), prepended = FractionalOrder::prepend(a);
        ASSERT_LT(a, appended);
        ASSERT_LT(prepended, a);
        ASSERT_LE(appended.size(), a.size() + 1);
        ASSERT_LE(prepended.size(), a.size() + 1);
        ASSERT_TRUE(FractionalOrder::isValid(appended) && FractionalOrder::isValid(prepended));
    }
}

TEST(FractionalOrder, IsValid) {
    for (const char* good : {"i", "0i", "a1", "zz"})
        EXPECT_TRUE(FractionalOrder::isValid(good)) << good;
    for (const char* bad : {"", "a0", "0", "A", "a-b", "i "})
        EXPECT_FALSE(FractionalOrder::isValid(bad)) << bad;
    EXPECT_EQ(FractionalOrder::digitValue('z'), 35);
    EXPECT_EQ(FractionalOrder::digitValue('0'), 0);
    EXPECT_EQ(FractionalOrder::digitValue('Z'), std::nullopt);
}

TEST(OrderStaleness, MarkAndClear) {
    OrderStaleness s;
    EXPECT_FALSE(s.isStale());
    for (int i = 0; i < 3; ++i)
        s.markStale();
    EXPECT_TRUE(s.isStale());
    EXPECT_EQ(s.staleSignalCount(), 3);
    s.clear();
    EXPECT_EQ(s, OrderStaleness());
}
