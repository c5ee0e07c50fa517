#include "core/rename/SlateParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

TEST(SlateParserTest, ReadsEachValueAfterItsKeywordAtAWordStart) {
    using S = std::optional<std::string>;
    struct Case {
        std::string filename;
        SlateFields expected;
    };
    const std::vector<Case> cases{
        {"SC12A_SH3_TK4.mov", {S("12A"), S("3"), S("4")}},
        {"sc12b_sh3_tk4.mov", {S("12b"), S("3"), S("4")}},
        {"/cards/A001/Scene 7-Shot.2-Take_11.MXF", {S("7"), S("2"), S("11")}},
        {"SC-5_SH 6_T7", {S("5"), S("6"), S("7")}},
        {"SC__5_T8.mov", {std::nullopt, std::nullopt, S("8")}},   // two separators in a row
        {"DISC5_FLASH6_AT7.mov", {}},                              // keywords inside words
        {"SC12AB_SH3C_TK4D.mov", {std::nullopt, S("3C"), std::nullopt}}, // two letters; take takes none
        {"S12_SHT3_TK4.mov", {std::nullopt, std::nullopt, S("4")}},
        {"clip_T12.mp4", {std::nullopt, std::nullopt, S("12")}}, // value just before the extension
        {"SC1_SC2_TAKE3_TK9", {S("1"), std::nullopt, S("3")}},    // the first match counts
        {".SC1_SH2_TK3", {}},
        {".mov", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlateParser::parse(c.filename), c.expected) << c.filename;
}

} // namespace
} // namespace quillon::core
