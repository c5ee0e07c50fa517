#include "core/rename/RenameCompressor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

TEST(RenameCompressorTest, CompressKeepsContentWordsJoinedForAFileName) {
    using Style = RenameCompressor::Style;
    struct Case {
        std::string text;
        Style style;
        std::optional<std::int64_t> maxWords;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"The Return of a King", Style::hyphen, std::nullopt, "Return-King"},
        {"The Return of a King", Style::camel, std::nullopt, "ReturnKing"},
        {"\u00e9lan vital, 2nd half", Style::camel, std::nullopt, "\u00c9lanVital2ndHalf"},
        {"one two three", Style::hyphen, 2, "one-two"},
        {"one two three", Style::hyphen, 10, "one-two-three"},
        {"one two three", Style::hyphen, 0, ""},
        {"one two three", Style::hyphen, -1, ""},
        {"the A of AN", Style::hyphen, std::nullopt, ""},
        {"!!! ...", Style::camel, std::nullopt, ""},
        {"it's a_goal-kick", Style::hyphen, std::nullopt, "s-goal-kick"}, // an apostrophe splits a word
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenameCompressor::compress(c.text, c.style, c.maxWords), c.expected) << c.text;
    EXPECT_EQ(RenameCompressor::words("x1 \u00bd-y"), (std::vector<std::string>{"x1", "\u00bd", "y"}));
}

TEST(RenameCompressorTest, StripNamesRemovesWholeWordNamesAndDanglingConnectors) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"blank names: text untouched", "a  b ", {" ", "", "\n"}, "a  b "},
        {"no names at all", "and  so", {}, "and  so"},
        {"empty text", "", {"Ana"}, ""},
        {"no occurrence: still collapsed and trimmed", "and the  goal", {"Zed"}, "the goal"},
        {"not inside a longer word", "Anabel passes to Ana", {"Ana"}, "Anabel passes to"},
        {"not next to a digit, any case", "Ana2 meets ANA", {"ana"}, "Ana2 meets"},
        {"longest first, trailing connector goes", "goal with Bo Park", {"Bo", "Bo Park"}, "goal"},
        {"every occurrence", "Bo and Bo", {"bo"}, ""},
        {"a connector between kept words stays", "Cy and Di run", {"Zed"}, "Cy and Di run"},
        {"separator runs become one space", "x, , y", {"q"}, "x y"},
        {"single separators stay", "a_b-c,d", {"q"}, "a_b-c,d"},
        {"next to separators", "Ana-Lee_kicks", {"Lee"}, "Ana kicks"},
        {"leading connectors repeat", "vs. & with Ana shoots", {"Ana"}, "shoots"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenameCompressor::stripNames(c.text, c.names), c.expected) << c.name;
}

TEST(RenameCompressorTest, TruncatesAtTheLastBoundaryThatFits) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t maxBytes;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"fits unchanged, untrimmed", " hello-", 7, " hello-"},
        {"budget of 0 on a short text", "hi", 0, ""},
        {"negative budget", "hi", -5, ""},
        {"cut after the last space", "hello world again", 13, "hello world"},
        {"underscore and hyphen are boundaries too", "a_b-cd_efgh", 8, "a_b-cd"},
        {"boundary right at the budget", "abc def", 4, "abc"},
        {"no boundary: hard cut", "abcdefgh", 5, "abcde"},
        {"boundary giving nothing falls back to the plain cut", "---abcdef", 5, "ab"},
        {"plain cut trimmed even when empty", "-----x", 3, ""},
        {"multi-byte character never split", "\u00E9\u00E9\u00E9", 5, "\u00E9\u00E9"},
        {"a combining sequence is one character", "e\u0301e\u0301", 4, "e\u0301"},
        {"a boundary beyond the budget is not used", "abcdef ghi", 6, "abcdef"},
    };
    for (const Case& c : cases) {
        const std::string got = RenameCompressor::truncateAtWordBoundary(c.text, c.maxBytes);
        EXPECT_EQ(got, c.expected) << c.name;
        if (c.maxBytes > 0) {
            EXPECT_LE(static_cast<std::int64_t>(got.size()), c.maxBytes) << c.name;
        }
    }
}

} // namespace
} // namespace quillon::core
