#include "sidecar/interchange/FCPXMLMetadataWriter.h"

#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace quillon::sidecar {
namespace {

using Clip = FCPXMLMetadataWriter::Clip;

ExportMarker marker(std::string id, std::int64_t tMs, std::int64_t durationMs = 0,
                    std::optional<std::string> name = std::nullopt) {
    ExportMarker m;
    m.id = std::move(id);
    m.tMs = tMs;
    m.durationMs = durationMs;
    m.name = std::move(name);
    return m;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of the one clip's asset clip, its own line included.
std::vector<std::string> assetClipLines(const Clip& clip) {
    const auto lines = linesOf(FCPXMLMetadataWriter::render("L", "E", {clip}));
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& line : lines) {
        if (line.starts_with("      <asset-clip")) inside = true;
        if (inside) out.push_back(line);
        if (inside && (line.ends_with("/>") && out.size() == 1)) break;
        if (line == "      </asset-clip>") break;
    }
    return out;
}

TEST(FCPXMLMetadataWriter, EmptyDocument) {
    EXPECT_EQ(FCPXMLMetadataWriter::render("Day", "Day", {}), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                              "<!DOCTYPE fcpxml>\n"
                                                              "<fcpxml version=\"1.11\">\n"
                                                              "  <resources>\n"
                                                              "  </resources>\n"
                                                              "  <library>\n"
                                                              "    <event name=\"Day\">\n"
                                                              "    </event>\n"
                                                              "  </library>\n"
                                                              "</fcpxml>\n");
}

TEST(FCPXMLMetadataWriter, WholeDocument) {
    ExportMarker noted = marker("a", 1500, 500);
    noted.color = "red";
    noted.comment = "nice";
    noted.author = "DP";
    const std::vector<Clip> clips = {
        Clip("/media/card/A 001\u00e9.mov", "A 001\u00e9", 10, 25, std::nullopt,
             {"wide", "Tom & Jerry's <cut>"}, 3, true, {noted}),
        Clip("/media/card/B.mov", "B", 2, 30),
    };
    EXPECT_EQ(
        FCPXMLMetadataWriter::render("Day & Night", "Day & Night", clips),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE fcpxml>\n"
        "<fcpxml version=\"1.11\">\n"
        "  <resources>\n"
        "    <asset id=\"r1\" name=\"A 001\u00e9\" start=\"0s\" duration=\"250/25s\" hasVideo=\"1\" "
        "hasAudio=\"1\">\n"
        "      <media-rep kind=\"original-media\" src=\"file:///media/card/A%20001%C3%A9.mov\"/>\n"
        "    </asset>\n"
        "    <asset id=\"r2\" name=\"B\" start=\"0s\" duration=\"60/30s\" hasVideo=\"1\" hasAudio=\"1\">\n"
        "      <media-rep kind=\"original-media\" src=\"file:///media/card/B.mov\"/>\n"
        "    </asset>\n"
        "  </resources>\n"
        "  <library>\n"
        "    <event name=\"Day &amp; Night\">\n"
        "      <asset-clip name=\"A 001\u00e9\" ref=\"r1\" start=\"0s\" duration=\"250/25s\">\n"
        "        <keyword start=\"0s\" duration=\"250/25s\" value=\"wide\"/>\n"
        "        <keyword start=\"0s\" duration=\"250/25s\" value=\"Tom &amp; Jerry&apos;s &lt;cut&gt;\"/>\n"
        "        <keyword start=\"0s\" duration=\"250/25s\" value=\"rating:3\"/>\n"
        "        <keyword start=\"0s\" duration=\"250/25s\" value=\"good take\"/>\n"
        "        <marker start=\"38/25s\" duration=\"13/25s\" value=\"00:00:01:13\" note=\"[Red] nice \u2014 "
        "DP\"/>\n"
        "      </asset-clip>\n"
        "      <asset-clip name=\"B\" ref=\"r2\" start=\"0s\" duration=\"60/30s\"/>\n"
        "    </event>\n"
        "  </library>\n"
        "</fcpxml>\n");
}

TEST(FCPXMLMetadataWriter, ClipLengths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds, fps;
        std::string duration;
    } cases[] = {
        {10, 25, "250/25s"},
        {10, 29.97, "300300/30000s"},
        {2.5, 23.976, "60060/24000s"},
        {1, 59.94, "60060/60000s"},
        {1, 23.98, "24024/24000s"},
        {1, 23.99, "24/24s"},
        {10, 24, "240/24s"},
        {-3, 0, "30/30s"},
        {nan, nan, "30/30s"},
        {inf, -inf, "30/30s"},
        {1.5, 1, "2/1s"},
        {1, 24.5, "25/25s"},
    };
    for (const auto& c : cases) {
        const auto lines = assetClipLines(Clip("/x/A.mov", "A", c.seconds, c.fps));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "      <asset-clip name=\"A\" ref=\"r1\" start=\"0s\" duration=\"" + c.duration + "\"/>")
            << c.seconds << " s at " << c.fps;
    }
}

TEST(FCPXMLMetadataWriter, ChildrenOfAnAssetClip) {
    const std::string d = "start=\"0s\" duration=\"250/25s\"";
    const std::string head = "      <asset-clip name=\"A\" ref=\"r1\" " + d;
    const struct {
        const char* what;
        Clip clip;
        std::vector<std::string> lines;
    } cases[] = {
        {"nothing", Clip("/x/A.mov", "A", 10, 25), {head + "/>"}},
        {"good take false",
         Clip("/x/A.mov", "A", 10, 25, std::nullopt, {}, std::nullopt, false),
         {head + ">", "      </asset-clip>"}},
        {"rating zero",
         Clip("/x/A.mov", "A", 10, 25, std::nullopt, {}, 0),
         {head + ">", "        <keyword " + d + " value=\"rating:0\"/>", "      </asset-clip>"}},
        {"negative rating",
         Clip("/x/A.mov", "A", 10, 25, std::nullopt, {}, -1),
         {head + ">", "        <keyword " + d + " value=\"rating:-1\"/>", "      </asset-clip>"}},
        {"repeated tag kept",
         Clip("/x/A.mov", "A", 10, 25, std::nullopt, {"x", "x"}),
         {head + ">", "        <keyword " + d + " value=\"x\"/>", "        <keyword " + d + " value=\"x\"/>",
          "      </asset-clip>"}},
        {"empty note is no note", Clip("/x/A.mov", "A", 10, 25, std::string()), {head + "/>"}},
        {"note first, as an element",
         Clip("/x/A.mov", "A", 10, 25, std::string("a <b> & \"c\""), {"k"}),
         {head + ">", "        <note>a &lt;b&gt; &amp; &quot;c&quot;</note>",
          "        <keyword " + d + " value=\"k\"/>", "      </asset-clip>"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assetClipLines(c.clip), c.lines) << c.what;
}

TEST(FCPXMLMetadataWriter, MarkersAtTwentyFive) {
    ExportMarker quoted = marker("q", 0, 0, "say \"hi\"");
    const struct {
        const char* what;
        ExportMarker marker;
        std::string line;
    } cases[] = {
        {"past the end clamps to the end", marker("a", 20000, 0, "late"),
         "<marker start=\"250/25s\" value=\"late\"/>"},
        {"before the start clamps to 0", marker("a", -40, 0, "early"),
         "<marker start=\"0/25s\" value=\"early\"/>"},
        {"unnamed gets its timecode", marker("a", 1500), "<marker start=\"38/25s\" value=\"00:00:01:13\"/>"},
        {"empty name gets its timecode", marker("a", 1500, 0, ""),
         "<marker start=\"38/25s\" value=\"00:00:01:13\"/>"},
        {"duration rounds up and is not clamped", marker("a", 9900, 500, "m"),
         "<marker start=\"248/25s\" duration=\"13/25s\" value=\"m\"/>"},
        {"unclamped timecode label uses the clamped start", marker("a", 60000),
         "<marker start=\"250/25s\" value=\"00:00:10:00\"/>"},
        {"quote escaped", quoted, "<marker start=\"0/25s\" value=\"say &quot;hi&quot;\"/>"},
    };
    for (const auto& c : cases) {
        const auto lines = assetClipLines(
            Clip("/x/A.mov", "A", 10, 25, std::nullopt, {}, std::nullopt, std::nullopt, {c.marker}));
        ASSERT_EQ(lines.size(), 3u) << c.what;
        EXPECT_EQ(lines[1], "        " + c.line) << c.what;
    }
}

TEST(FCPXMLMetadataWriter, MarkersAtNtscRatesUseTheirTimebase) {
    const auto lines = assetClipLines(Clip("/x/A.mov", "A", 10, 29.97, std::nullopt, {}, std::nullopt,
                                           std::nullopt, {marker("a", 1000, 0, "m")}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "        <marker start=\"30030/30000s\" value=\"m\"/>");
}

TEST(FCPXMLMetadataWriter, TextXmlCannotCarryIsDropped) {
    const auto text = FCPXMLMetadataWriter::render("L", "E\x01vent", {Clip("/x/A\x02.mov", "A\x02", 10, 25)});
    EXPECT_NE(text.find("<event name=\"Event\">"), std::string::npos);
    EXPECT_NE(text.find("<asset-clip name=\"A\" "), std::string::npos);
    EXPECT_NE(text.find("src=\"file:///x/A%02.mov\""), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_EQ(text.find('\x02'), std::string::npos);
}

TEST(FCPXMLMetadataWriter, WriteStoresTheRenderedText) {
    test::TempDir dir;
    const auto target = dir / std::string(FCPXMLMetadataWriter::standardFileName);
    const std::vector<Clip> clips = {Clip("/x/A.mov", "A", 10, 25)};
    FCPXMLMetadataWriter::write("L", "E", clips, target);
    EXPECT_EQ(core::readFile(target), FCPXMLMetadataWriter::render("L", "E", clips));
}

} // namespace
} // namespace quillon::sidecar
