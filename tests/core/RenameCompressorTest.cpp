#include "core/rename/RenameCompressor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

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
