#include "sidecar/interchange/ALEWriter.h"

#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::sidecar {
namespace {

using Row = ALEWriter::Row;

const std::string kSections =
    "Heading\n"
    "FIELD_DELIM\tTABS\n"
    "VIDEO_FORMAT\t1080\n"
    "AUDIO_FORMAT\t48khz\n"
    "FPS\t24\n"
    "\n"
    "Column\n"
    "Name\tTape\tStart\tEnd\tComments\tDescription\tScene\tShot\tTake\tAngle\tCamera\tReel\tGood\n"
    "\n"
    "Data\n";

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ALEWriter, NoRowsEndsWithTheDataLine) {
    EXPECT_EQ(ALEWriter::render(ALEWriter::Heading(), {}), kSections);
}

TEST(ALEWriter, DataLines) {
    const auto with = [](auto change) {
        Row row{.name = "A001"};
        change(row);
        return row;
    };
    const std::string none = "\t\t\t\t\t\t\t\t\t"; // Comments to Reel and Good, all empty
    const std::string tc = "\t00:00:00:00\t00:00:00:00";
    const struct {
        const char* what;
        Row row;
        std::string line;
    } cases[] = {
        {"name only", Row{.name = "A001"}, "A001\t" + tc + none + "\n"},
        {"tab in the name", Row{.name = "A\tB"}, "A B\t" + tc + none + "\n"},
        {"CR LF is one space", Row{.name = "A\r\nB"}, "A B\t" + tc + none + "\n"},
        {"LF CR are two spaces", Row{.name = "A\n\rB"}, "A  B\t" + tc + none + "\n"},
        {"other characters pass", Row{.name = "a,\"b\";<c>"}, "a,\"b\";<c>\t" + tc + none + "\n"},
        {"timecodes as given", with([](Row& r) {
             r.startTimecode = "01:00:00:00";
             r.endTimecode = "01:00:10:00";
         }),
         "A001\t\t01:00:00:00\t01:00:10:00" + none + "\n"},
        {"comments of 80 stay whole", with([](Row& r) { r.comments = std::string(80, 'c'); }),
         "A001\t" + tc + "\t" + std::string(80, 'c') + "\t\t\t\t\t\t\t\t\n"},
        {"comments of 81 are cut", with([](Row& r) { r.comments = std::string(81, 'c'); }),
         "A001\t" + tc + "\t" + std::string(79, 'c') + "\u2026\t\t\t\t\t\t\t\t\n"},
        {"comments cut between whole emoji",
         with([](Row& r) { r.comments = repeated("\U0001F469\u200D\U0001F680", 81); }),
         "A001\t" + tc + "\t" + repeated("\U0001F469\u200D\U0001F680", 79) + "\u2026\t\t\t\t\t\t\t\t\n"},
        {"line breaks in comments", with([](Row& r) { r.comments = "one\ntwo"; }),
         "A001\t" + tc + "\tone two\t\t\t\t\t\t\t\t\n"},
        {"good true", with([](Row& r) { r.goodTake = true; }), "A001\t" + tc + "\t\t\t\t\t\t\t\t\tYES\n"},
        {"good false", with([](Row& r) { r.goodTake = false; }), "A001\t" + tc + "\t\t\t\t\t\t\t\t\tNO\n"},
        {"every column", Row{"N", "T", "S", "E", "C", "D", "Sc", "Sh", "Tk", "An", "Cam", "R", true},
         "N\tT\tS\tE\tC\tD\tSc\tSh\tTk\tAn\tCam\tR\tYES\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ALEWriter::render(ALEWriter::Heading(), {c.row}), kSections + c.line) << c.what;
}

TEST(ALEWriter, HeadingWrittenAsGiven) {
    ALEWriter::Heading heading;
    heading.fps = "25";
    heading.videoFormat = "CUSTOM\tX";
    const auto text = ALEWriter::render(heading, {Row{.name = "A"}, Row{.name = "B"}});
    EXPECT_EQ(text.substr(0, text.find("\n\nColumn")), "Heading\nFIELD_DELIM\tTABS\nVIDEO_FORMAT\tCUSTOM\tX\n"
                                                       "AUDIO_FORMAT\t48khz\nFPS\t25");
    EXPECT_NE(text.find("Data\nA\t\t00:00:00:00\t"), std::string::npos);
    EXPECT_LT(text.find("\nA\t"), text.find("\nB\t"));
}

TEST(ALEWriter, WriteUsesTheDefaultHeading) {
    test::TempDir dir;
    const auto target = dir / std::string(ALEWriter::standardFileName);
    core::atomicWriteFile(target, "old");
    ALEWriter::write({Row{.name = "A"}}, target);
    EXPECT_EQ(core::readFile(target), ALEWriter::render(ALEWriter::Heading(), {Row{.name = "A"}}));
}

} // namespace
} // namespace quillon::sidecar
