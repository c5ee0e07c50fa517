#include "sidecar/interchange/ResolveCSVWriter.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::sidecar {
namespace {

using Row = ResolveCSVWriter::Row;

const std::string kHeader = "\uFEFFFile Name,Description,Comments,Keywords,Scene,Shot,Take,Angle,Reel "
                            "Name,Camera #,Good Take,Flags,Rating\n";

Row named(std::string fileName) {
    return Row{.fileName = std::move(fileName)};
}

TEST(ResolveCSVWriter, EmptyListIsTheMarkAndTheHeader) {
    EXPECT_EQ(ResolveCSVWriter::render({}), kHeader);
    EXPECT_EQ(ResolveCSVWriter::render({}).substr(0, 3), "\xEF\xBB\xBF");
}

TEST(ResolveCSVWriter, RowCells) {
    const auto with = [](auto change) {
        Row row = named("A001.mov");
        change(row);
        return row;
    };
    const struct {
        const char* what;
        Row row;
        std::string line;
    } cases[] = {
        {"file name only", named("A001.mov"), "A001.mov,,,,,,,,,,,,\n"},
        {"quotes doubled", with([](Row& r) { r.description = "Take \"2\""; }),
         "A001.mov,\"Take \"\"2\"\"\",,,,,,,,,,,\n"},
        {"keywords joined", with([](Row& r) {
             r.keywords = {"wide", "dusk"};
         }),
         "A001.mov,,,wide; dusk,,,,,,,,,\n"},
        {"comma in a keyword", with([](Row& r) {
             r.keywords = {"a, b", "c"};
         }),
         "A001.mov,,,\"a, b; c\",,,,,,,,,\n"},
        {"line feed kept inside quotes", with([](Row& r) { r.comments = "one\ntwo"; }),
         "A001.mov,,\"one\ntwo\",,,,,,,,,,\n"},
        {"carriage return quoted", with([](Row& r) { r.comments = "one\rtwo"; }),
         "A001.mov,,\"one\rtwo\",,,,,,,,,,\n"},
        {"spaces stay unquoted", with([](Row& r) { r.scene = "  "; }), "A001.mov,,,,  ,,,,,,,,\n"},
        {"semicolon alone unquoted", with([](Row& r) { r.flags = "a;b"; }), "A001.mov,,,,,,,,,,,a;b,\n"},
        {"negative rating", with([](Row& r) { r.rating = -1; }), "A001.mov,,,,,,,,,,,,-1\n"},
        {"zero rating", with([](Row& r) { r.rating = 0; }), "A001.mov,,,,,,,,,,,,0\n"},
        {"good take false", with([](Row& r) { r.goodTake = false; }), "A001.mov,,,,,,,,,,No,,\n"},
        {"comma in the file name", named("a,b.mov"), "\"a,b.mov\",,,,,,,,,,,,\n"},
        {"every column", Row{"A.mov", "d", "c", {"k"}, "1", "2", "3", "4", "R", "CamA", true, "f", 5},
         "A.mov,d,c,k,1,2,3,4,R,CamA,Yes,f,5\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveCSVWriter::render({c.row}), kHeader + c.line) << c.what;
}

TEST(ResolveCSVWriter, RowsInTheirOrder) {
    EXPECT_EQ(ResolveCSVWriter::render({named("B.mov"), named("A.mov")}),
              kHeader + "B.mov,,,,,,,,,,,,\nA.mov,,,,,,,,,,,,\n");
}

TEST(ResolveCSVWriter, WriteReplacesWholeOrLeavesNothing) {
    test::TempDir dir;
    const auto target = dir / std::string(ResolveCSVWriter::standardFileName);
    core::atomicWriteFile(target, std::string(5000, 'x'));
    ResolveCSVWriter::write({named("A.mov")}, target);
    EXPECT_EQ(core::readFile(target), ResolveCSVWriter::render({named("A.mov")}));

    // A target that cannot be replaced: the write throws and leaves no temporary behind.
    const auto blocked = dir / "blocked" / std::string(ResolveCSVWriter::standardFileName);
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_THROW(ResolveCSVWriter::write({named("A.mov")}, blocked), core::FileError);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(blocked.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{std::string(ResolveCSVWriter::standardFileName)});
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

} // namespace
} // namespace quillon::sidecar
