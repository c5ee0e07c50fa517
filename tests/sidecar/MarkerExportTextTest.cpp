#include "sidecar/format/MarkerExportText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillon::sidecar {
namespace {

using Text = std::optional<std::string>;
const Text none = std::nullopt;

TEST(MarkerExportText, XmpComment) {
    const struct {
        Text comment, author, expected;
    } cases[] = {
        {"Nice take", "DP", "Nice take \u2014 DP"},
        {"", "DP", "DP"},
        {"Nice take", "", "Nice take"},
        {none, none, none},
        {"", "", none},
        {" ", none, " "}, // nothing is trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerExportText::xmpComment(c.comment, c.author), c.expected)
            << c.comment.value_or("<none>") << " / " << c.author.value_or("<none>");
}

TEST(MarkerExportText, FcpNote) {
    const struct {
        std::string color;
        Text comment, author, expected;
    } cases[] = {
        {"red", "Nice take", "DP", "[Red] Nice take \u2014 DP"},
        {"blue", none, none, "[Blue]"},
        {"orange", none, none, "[Orange]"}, // the stored word, not the grading application's name
        {"DARK blue", none, none, "[Dark Blue]"},
        {" \n green\t", "", "DP", "[Green] DP"},
        {"  ", none, none, none},
        {"", none, none, none},
        {"", "x", none, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerExportText::fcpNote(c.color, c.comment, c.author), c.expected)
            << "[" << c.color << "]";
}

TEST(MarkerExportText, EdlText) {
    const struct {
        Text name, comment, author;
        std::string expected;
    } cases[] = {
        {none, none, none, "Marker"},
        {"", "", "", "Marker"},
        {"A|B", "one\ntwo", none, "A/B - one two"},
        {"Take", none, "Zoë", "Take - Zoe"},
        {"\U0001F3AC\U0001F525", none, none, "Marker"}, // nothing has a Latin or ASCII form
        {" ", none, none, "Marker"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerExportText::edlText(c.name, c.comment, c.author), c.expected)
            << c.name.value_or("<none>");
}

TEST(MarkerExportText, AsciiFold) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Café", "Cafe"},
        {"  x  ", "x"},
        {"\t x \t y \t", "x \t y"}, // only the ends are trimmed; interior runs stay
        {"a\r\nb|c", "a  b/c"},     // line feed and carriage return each become a space
        {"Москва", "Moskva"},       // transliterated to Latin
        {"Ångström Œ", "Angstrom"}, // no ASCII form of Œ: dropped, then the end is trimmed
        {"Straße", "Strae"},
        {"\U0001F3AC", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerExportText::asciiFold(c.text), c.expected) << c.text;
}

} // namespace
} // namespace quillon::sidecar
