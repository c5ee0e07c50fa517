#include "core/palette/LookupCSV.h"

#include <gtest/gtest.h>

using namespace quillon::core;

namespace {

using Headers = std::vector<std::string>;
using Row = std::map<std::string, std::string>;

TEST(LookupCSV, LineEndingsAndBlankLines) {
    const auto unix = LookupCSV::parse("code,name\n1,Ann\n2,Bo\n");
    EXPECT_EQ(unix.headers, (Headers{"code", "name"}));
    ASSERT_EQ(unix.rows.size(), 2u);
    EXPECT_EQ(unix.rows[1], (Row{{"code", "2"}, {"name", "Bo"}}));
    for (const char* variant :
         {"code,name\r\n1,Ann\r\n2,Bo", "code,name\r1,Ann\r2,Bo\r", "code,name\r\n1,Ann\r2,Bo\n",
          "\n \t\ncode,name\n\n   \n1,Ann\r\n\t\r\n2,Bo\n\n"})
        EXPECT_EQ(LookupCSV::parse(variant), unix) << variant;
}

TEST(LookupCSV, HeadersAreTrimmedNamedAndDeduplicated) {
    EXPECT_EQ(LookupCSV::parse("Name,Number,Name,,\n").headers,
              (Headers{"Name", "Number", "Name 2", "col4", "col5"}));
    EXPECT_EQ(LookupCSV::parse(" Name ,name,NAME\n").headers, (Headers{"Name", "name 2", "NAME 3"}));
    // A made-up name is not compared again: two equal headers, the later one's cell wins.
    const auto clash = LookupCSV::parse("Name 2,Name,Name\na,b,c\n");
    EXPECT_EQ(clash.headers, (Headers{"Name 2", "Name", "Name 2"}));
    EXPECT_EQ(clash.rows[0], (Row{{"Name 2", "c"}, {"Name", "b"}}));
}

TEST(LookupCSV, QuotesAndRaggedRows) {
    const auto p =
        LookupCSV::parse("code,name,pos\n\"7\",\"Lee, Ann\",\"say \"\"hi\"\"\"\n8\n9,Bo,QB,extra,more\n");
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0], (Row{{"code", "7"}, {"name", "Lee, Ann"}, {"pos", "say \"hi\""}}));
    EXPECT_EQ(p.rows[1], (Row{{"code", "8"}, {"name", ""}, {"pos", ""}}));
    EXPECT_EQ(p.rows[2], (Row{{"code", "9"}, {"name", "Bo"}, {"pos", "QB"}}));

    // Stray quotes: a quote mid-field opens a quoted stretch, an unclosed one runs to the line end,
    // spaces inside quotes are trimmed afterwards.
    const auto stray = LookupCSV::parse("a,b,c\nab\"c,d\"e,f\n\"  x  \",\"open,never closed\n");
    ASSERT_EQ(stray.rows.size(), 2u);
    EXPECT_EQ(stray.rows[0], (Row{{"a", "abc,de"}, {"b", "f"}, {"c", ""}}));
    EXPECT_EQ(stray.rows[1], (Row{{"a", "x"}, {"b", "open,never closed"}, {"c", ""}}));

    // A quoted field cannot span lines: the closing quote on the next line opens a new stretch.
    const auto broken = LookupCSV::parse("a,b\n\"1\n2\",3\n");
    ASSERT_EQ(broken.rows.size(), 2u);
    EXPECT_EQ(broken.rows[0], (Row{{"a", "1"}, {"b", ""}}));
    EXPECT_EQ(broken.rows[1], (Row{{"a", "2,3"}, {"b", ""}}));

    EXPECT_EQ(LookupCSV::parse("a,b,\n1,2,\n").headers, (Headers{"a", "b", "col3"}));
}

TEST(LookupCSV, DelimiterIsSniffedOverTheWholeText) {
    const auto tabs = LookupCSV::parse("a\tb\tc,d\n1\t2\t3,4\n");
    EXPECT_EQ(tabs.headers, (Headers{"a", "b", "c,d"}));
    EXPECT_EQ(tabs.rows[0].at("c,d"), "3,4");
    const auto tie = LookupCSV::parse("a\tb,c\n");
    EXPECT_EQ(tie.headers, (Headers{"a\tb", "c"}));
    EXPECT_EQ(LookupCSV::parse("solo\nx\n").headers, (Headers{"solo"}));
    // A comma carrying a combining mark is one character, not a delimiter.
    EXPECT_EQ(LookupCSV::parse("a,\u0301b,c\n").headers, (Headers{"a,\u0301b", "c"}));
}

TEST(LookupCSV, EmptyInputsAndHeaderOnly) {
    for (const char* empty : {"", "\n\n", " \t \r\n  ", "\r"}) {
        const auto p = LookupCSV::parse(empty);
        EXPECT_TRUE(p.isEmpty()) << empty;
        EXPECT_TRUE(p.rows.empty());
    }
    const auto headerOnly = LookupCSV::parse("code,name\n\n");
    EXPECT_FALSE(headerOnly.isEmpty());
    EXPECT_TRUE(headerOnly.rows.empty());
}

TEST(LookupCSV, ByteOrderMarkIsRemovedBeforeParsing) {
    const std::string bytes = "\xEF\xBB\xBF"
                              "code,name\n1,Ann\n";
    const auto text = LookupCSV::decodeFile(bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(LookupCSV::parse(*text).headers, (Headers{"code", "name"}));
    // Without decoding, the mark is ordinary text of the first header.
    EXPECT_EQ(LookupCSV::parse(bytes).headers[0], "\xEF\xBB\xBF"
                                                  "code");
    EXPECT_FALSE(LookupCSV::decodeFile("a,\xFF\n").has_value());
}

TEST(LookupCSV, TableKeepsEveryRowAndTheChosenColumns) {
    const auto parsed = LookupCSV::parse("jersey,first,last,pos\n7,Ann,Lee,QB\n,Nobody,,\n12,Bo,Ray,\n");
    const auto table = LookupCSV::lookupTable("Roster 2026!", parsed, "jersey", "first", {"pos"}, {"last"});
    EXPECT_EQ(table.id, "roster-2026");
    EXPECT_EQ(table.name, "Roster 2026!");
    EXPECT_EQ(table.rows.size(), 3u);
    EXPECT_FALSE(table.rosterID.has_value());
    const auto hits = table.resolveInline("7");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].value, "Ann Lee");
    EXPECT_EQ(hits[0].detail, "QB");
    EXPECT_EQ(LookupCSV::lookupTable("!!", parsed, "x", "y", {}, {}).id, "");
}

} // namespace
