#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/time/IsoDate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace quillon::core {
namespace {

namespace fs = std::filesystem;
const auto kAt = *parseIsoDateTime("2026-03-01T09:30:15Z");

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BreadcrumbLine, FormatKeepsSlashesAndOneLinePerEvent) {
    EXPECT_EQ(BreadcrumbLine::format("opened /Volumes/A/B", kAt),
              R"({"event":"opened /Volumes/A/B","t":"2026-03-01T09:30:15Z"})");
    const auto tricky = BreadcrumbLine::format("said \"hi\"\nthen left", kAt);
    EXPECT_EQ(tricky.find('\n'), std::string::npos);
    EXPECT_EQ(BreadcrumbLine::parse(tricky), (BreadcrumbLine::Parsed{kAt, "said \"hi\"\nthen left"}));
    // A fraction of a second in the stamp is dropped.
    EXPECT_EQ(BreadcrumbLine::format("x", kAt + std::chrono::milliseconds(900)),
              R"({"event":"x","t":"2026-03-01T09:30:15Z"})");
}

TEST(BreadcrumbLine, UnencodableEventsAndLinesThatDoNotParse) {
    const auto fallback = BreadcrumbLine::format("file \xff\xfe.mov", kAt);
    EXPECT_EQ(fallback, R"j({"event":"(encoding failed)"})j");
    for (const auto& bad : {fallback, std::string(R"({"event":"x","t":"2026-03-01T09:30:15.5Z"})"),
                            std::string(R"({"t":"2026-03-01T09:30:15Z"})"), std::string("not json")})
        EXPECT_FALSE(BreadcrumbLine::parse(bad)) << bad;
}

TEST(RollingJournal, AppendRawCreatesFolderAndFileAndReadLinesSkipsBlanks) {
    test::TempDir dir;
    const auto file = dir / "a" / "b" / "journal.jsonl";
    RollingJournal::appendRaw("one", file);
    RollingJournal::appendRaw("two", file);
    EXPECT_EQ(contents(file), "one\ntwo\n");
    std::ofstream(file, std::ios::app) << "\n\nthree\n\n";
    EXPECT_EQ(RollingJournal::readLines(file), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(RollingJournal::readLines(dir / "missing").empty());
}

TEST(RollingJournal, TrimmedAndRewrite) {
    const std::vector<std::string> lines{"a", "b", "c"};
    EXPECT_EQ(RollingJournal::trimmed(lines, 2), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(RollingJournal::trimmed(lines, 3), lines);
    EXPECT_EQ(RollingJournal::trimmed(lines, 9), lines);
    EXPECT_TRUE(RollingJournal::trimmed(lines, 0).empty());
    test::TempDir dir;
    RollingJournal::rewrite(lines, dir / "j");
    EXPECT_EQ(contents(dir / "j"), "a\nb\nc\n");
    RollingJournal::rewrite({}, dir / "j");
    EXPECT_EQ(contents(dir / "j"), "");
}

// A 500-line journal grows to 600 lines, is cut back to its newest 500 at the 601st, grows again for 100
// appends without a rewrite, and is cut at the 101st.
TEST(RollingJournal, GrowsAFifthOverItsCapThenCutsBackToTheCap) {
    test::TempDir dir;
    const auto file = dir / "breadcrumbs.jsonl";
    {
        std::ofstream out(file);
        for (int i = 0; i < 600; ++i) out << "old " << i << "\n\n"; // blank lines are not counted
    }
    RollingJournal journal(file, 500);
    journal.append("new 0");
    auto lines = RollingJournal::readLines(file);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "old 101");
    EXPECT_EQ(lines.back(), "new 0");
    EXPECT_EQ(contents(file).find("\n\n"), std::string::npos) << "the trim drops blank lines";
    for (int i = 1; i <= 100; ++i) journal.append("new " + std::to_string(i));
    EXPECT_EQ(RollingJournal::readLines(file).size(), 600u);
    journal.append("new 101");
    lines = RollingJournal::readLines(file);
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "old 202");
    EXPECT_EQ(lines.back(), "new 101");
}

TEST(RollingJournal, CapBelowOneKeepsOneLine) {
    for (int cap : {0, -3}) {
        test::TempDir dir;
        RollingJournal journal(dir / "j", cap);
        EXPECT_EQ(journal.lineCap(), 1);
        journal.append("a");
        EXPECT_EQ(RollingJournal::readLines(dir / "j").size(), 1u);
        journal.append("b");
        EXPECT_EQ(RollingJournal::readLines(dir / "j"), (std::vector<std::string>{"b"}));
    }
}

// Two writers on one file (two instances, or a journal and the clean-shutdown line) never overwrite
// each other's lines.
TEST(RollingJournal, ConcurrentWritersKeepEveryLine) {
    test::TempDir dir;
    const auto file = dir / "j";
    RollingJournal first(file, 10000);
    std::thread other([&] {
        for (int i = 0; i < 300; ++i) RollingJournal::appendRaw("raw " + std::to_string(i), file);
    });
    for (int i = 0; i < 300; ++i) first.append("journal " + std::to_string(i));
    other.join();
    const auto lines = RollingJournal::readLines(file);
    EXPECT_EQ(lines.size(), 600u);
    for (const auto& line : lines) EXPECT_TRUE(line.starts_with("raw ") || line.starts_with("journal ")) << line;
}

} // namespace
} // namespace quillon::core
