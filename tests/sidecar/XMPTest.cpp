#include "core/platform/FileError.h"
#include "sidecar/xmp/XMPReader.h"
#include "sidecar/xmp/XMPWriter.h"
#include "support/TempDir.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace quillon::sidecar {
namespace {

using core::unixTime;

const std::string kHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Quillon 1.1\">\n"
                            "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                            "    <rdf:Description rdf:about=\"\"\n"
                            "      xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                            "      xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                            "      xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"\n"
                            "      xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
                            "      xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"\n"
                            "      xmlns:quill=\"http://quillon.app/ns/quill/1.0/\">\n";
const std::string kTrailer = "    </rdf:Description>\n"
                             "  </rdf:RDF>\n"
                             "</x:xmpmeta>\n"
                             "<?xpacket end=\"w\"?>\n";

// The property lines between header and trailer.
std::string body(const XMPDocument& doc) {
    const std::string packet = XMPWriter::render(doc);
    EXPECT_EQ(packet.substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(packet.substr(packet.size() - kTrailer.size()), kTrailer);
    return packet.substr(kHeader.size(), packet.size() - kHeader.size() - kTrailer.size());
}

TEST(XMPWriter, EmptyDocumentAndPresetBundleGiveOnlyHeaderAndTrailer) {
    EXPECT_EQ(XMPWriter::render({}), kHeader + kTrailer);
    XMPDocument onlyBundle;
    onlyBundle.presetBundle = "Doc look";
    EXPECT_EQ(XMPWriter::render(onlyBundle), kHeader + kTrailer);
}

TEST(XMPWriter, RatingReviewFlagAndScalars) {
    struct Case {
        std::optional<std::int64_t> rating, reviewFlag;
        std::string expected;
    };
    const Case cases[] = {
        {5, std::nullopt, "      <xmp:Rating>5</xmp:Rating>\n"},
        {5, -1, "      <xmp:Rating>-1</xmp:Rating>\n      <quill:ReviewFlag>-1</quill:ReviewFlag>\n"},
        {0, std::nullopt, ""},
        {-2, 0, ""},
        {3, 1, "      <xmp:Rating>3</xmp:Rating>\n      <quill:ReviewFlag>1</quill:ReviewFlag>\n"},
    };
    for (const auto& c : cases) {
        XMPDocument doc;
        doc.rating = c.rating;
        doc.reviewFlag = c.reviewFlag;
        EXPECT_EQ(body(doc), c.expected) << c.rating.value_or(99) << "/" << c.reviewFlag.value_or(99);
    }

    XMPDocument doc;
    doc.title = "";
    doc.logOverride = "";
    doc.takeNumber = 0;
    doc.good = false;
    doc.captureDate = unixTime(1709647629.9); // 2024-03-05T14:07:09.900Z
    EXPECT_EQ(body(doc), "      <dc:title>\n"
                         "        <rdf:Alt>\n"
                         "          <rdf:li xml:lang=\"x-default\"></rdf:li>\n"
                         "        </rdf:Alt>\n"
                         "      </dc:title>\n"
                         "      <xmpDM:takeNumber>0</xmpDM:takeNumber>\n"
                         "      <xmpDM:good>False</xmpDM:good>\n"
                         "      <xmpDM:shotDate>2024-03-05T14:07:09Z</xmpDM:shotDate>\n");
}

TEST(XMPWriter, ColourLabelsResolveWordsAndLabelTexts) {
    struct Case {
        std::string label, expected;
    };
    const Case cases[] = {
        {" Approved\n", "      <xmp:Label>Approved</xmp:Label>\n"
                        "      <photoshop:ColorLabel>Green</photoshop:ColorLabel>\n"},
        {"RED",
         "      <xmp:Label>Select</xmp:Label>\n      <photoshop:ColorLabel>Red</photoshop:ColorLabel>\n"},
        {"to do",
         "      <xmp:Label>To Do</xmp:Label>\n      <photoshop:ColorLabel>Purple</photoshop:ColorLabel>\n"},
        {" orange ", "      <xmp:Label> orange </xmp:Label>\n"},
    };
    for (const auto& c : cases) {
        XMPDocument doc;
        doc.colorLabel = c.label;
        EXPECT_EQ(body(doc), c.expected) << c.label;
    }
}

TEST(XMPWriter, EscapingKeepsThePacketWellFormed) {
    EXPECT_EQ(XMPWriter::escape("&<>\"'"), "&amp;&lt;&gt;&quot;&apos;");
    // Characters XML cannot carry are dropped; invalid UTF-8 becomes U+FFFD; tab and line feed stay.
    EXPECT_EQ(XMPWriter::escape(std::string("a\x01"
                                            "b\tc\nd\x1F"
                                            "e\xEF\xBF\xBF",
                                            12)),
              "ab\tc\nde");
    EXPECT_EQ(XMPWriter::escape(std::string("\xC3\x28 \xED\xA0\x80", 6)), "\uFFFD( \uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(XMPWriter::escape("東京 Ωmega"), "東京 Ωmega");
}

// Every attribute value of a packet as an XML reader reports it, by qualified name, in document order.
std::map<std::string, std::vector<std::string>> attributeValues(const std::string& packet) {
    std::map<std::string, std::vector<std::string>> values;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                        &XML_ParserFree);
    XML_SetUserData(parser.get(), &values);
    XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char*, const XML_Char** attributes) {
        auto& out = *static_cast<std::map<std::string, std::vector<std::string>>*>(data);
        for (; attributes[0]; attributes += 2)
            out[attributes[0]].emplace_back(attributes[1]);
    });
    EXPECT_EQ(XML_Parse(parser.get(), packet.data(), static_cast<int>(packet.size()), 1), XML_STATUS_OK)
        << XML_ErrorString(XML_GetErrorCode(parser.get()));
    return values;
}

// Tab, line feed and carriage return stand in attributes as character references, so readers get the
// exact text back instead of spaces; in element text they stay raw.
TEST(XMPWriter, WhiteSpaceInAttributesReadsBackExactly) {
    EXPECT_EQ(XMPWriter::escapeAttribute("a\tb\nc\rd &\x01\"'"), "a&#9;b&#10;c&#13;d &amp;&quot;&apos;");
    EXPECT_EQ(XMPWriter::escape("a\tb\nc"), "a\tb\nc");

    const std::string name = "a\tb\nc", comment = "line\r\nnext\t", author = "A\nB", colour = "re\td";
    XMPDocument doc;
    doc.description = "kept\tas\ntext";
    doc.markers = {ExportMarker{"m\t1", 0, 0, colour, name, comment, author, "user", "marker"}};
    const std::string packet = XMPWriter::render(doc);
    EXPECT_EQ(packet.find("a\tb"), std::string::npos) << "no raw tab inside an attribute";

    const auto values = attributeValues(packet);
    EXPECT_EQ(values.at("xmpDM:name"), std::vector<std::string>{name});
    EXPECT_EQ(values.at("xmpDM:comment"), std::vector<std::string>{comment + " \u2014 " + author});
    EXPECT_EQ(values.at("xmpDM:guid"), std::vector<std::string>{"m\t1"});
    EXPECT_EQ(values.at("xmpDM:value"), (std::vector<std::string>{"m\t1", colour, author}));
    EXPECT_EQ(XMPReader::parse(packet).description, doc.description);
}

TEST(XMPWriter, MarkerTrackOnTheTimebase) {
    XMPDocument doc;
    doc.markers.push_back(
        ExportMarker{"m1", 1000, 0, "green", std::nullopt, std::nullopt, std::nullopt, "user", "marker"});
    const std::string plain = body(doc);
    EXPECT_NE(plain.find("              xmpDM:frameRate=\"f1000\">\n"), std::string::npos);
    EXPECT_NE(plain.find("                      xmpDM:startTime=\"1000\"\n"
                         "                      xmpDM:guid=\"m1\">\n"),
              std::string::npos);
    EXPECT_NE(
        plain.find("<rdf:li xmpDM:key=\"marker_guid\" xmpDM:value=\"m1\"/>\n"
                   "                          <rdf:li xmpDM:key=\"quill_color\" xmpDM:value=\"green\"/>\n"
                   "                        </rdf:Seq>"),
        std::string::npos);

    doc.markerTimebase = MarkerTimebase{24000, 1001};
    doc.markers = {ExportMarker{"s1", 1001, 2002, "red", "N&1", std::nullopt, "DP", "ai", "segment"}};
    const std::string framed = body(doc);
    for (const char* line :
         {"xmpDM:frameRate=\"f24000s1001\">", "xmpDM:startTime=\"24\"", "xmpDM:duration=\"48\"",
          "xmpDM:name=\"N&amp;1\"", "xmpDM:comment=\"DP\"",
          "<rdf:li xmpDM:key=\"quill_author\" xmpDM:value=\"DP\"/>\n"
          "                          <rdf:li xmpDM:key=\"quill_source\" xmpDM:value=\"ai\"/>\n"
          "                          <rdf:li xmpDM:key=\"quill_kind\" xmpDM:value=\"segment\"/>"})
        EXPECT_NE(framed.find(line), std::string::npos) << line;
    // A segment carries the track after the standard properties and before the camera model.
    doc.captureDevice = "Cam";
    doc.shotLocation = "Yard";
    const std::string ordered = body(doc);
    EXPECT_LT(ordered.find("xmpDM:shotLocation"), ordered.find("xmpDM:Tracks"));
    EXPECT_LT(ordered.find("xmpDM:Tracks"), ordered.find("xmpDM:cameraModel"));
}

TEST(XMPReader, ReadsBackWhatTheWriterWrote) {
    XMPDocument doc;
    doc.title = "Take <1> & \"more\"";
    doc.description = "Notes\nsecond line";
    doc.subjects = {"a", "b"};
    doc.rating = 4;
    doc.colorLabel = "red";
    doc.good = true;
    doc.logComment = "lc";
    doc.scene = "12A";
    doc.shotName = "sn";
    doc.shotNumber = "3";
    doc.takeNumber = 2;
    doc.logOverride = "S-Log3";
    doc.cameraLabel = "A";
    doc.cameraAngle = "wide";
    doc.shotSize = "CU";
    doc.captureDevice = "Cam";
    doc.captureDate = unixTime(1709647629);
    doc.aiSystemUsed = "sys";
    doc.aiSystemVersionUsed = "1.2";
    doc.faceClusters = {"f1"};
    doc.autoTaggedAt = unixTime(1709647000);
    doc.presetBundle = "bundle";
    doc.markers = {ExportMarker{"m", 5, 0, "red", {}, {}, {}, "user", "marker"}};

    XMPDocument expected = doc;
    expected.colorLabel = "Select";
    expected.reviewFlag = 1; // from good
    expected.shotSize.reset();
    expected.presetBundle.reset();
    expected.markers.clear();
    EXPECT_EQ(XMPReader::parse(XMPWriter::render(doc)), expected);
}

TEST(XMPReader, ElementRules) {
    const auto parse = [](const std::string& inner) {
        return XMPReader::parse("<r xmlns:dc='d' xmlns:xmp='x' xmlns:quill='q' xmlns:xmpDM='m' xmlns:zaz='z' "
                                "xmlns:photoshop='p' xmlns:rdf='r'>" +
                                inner + "</r>");
    };
    struct RatingCase {
        std::string text;
        std::optional<std::int64_t> rating;
    };
    for (const auto& c :
         {RatingCase{"0", 0}, RatingCase{"+3", 3}, RatingCase{" 3 ", 3}, RatingCase{"3.5", std::nullopt},
          RatingCase{"three", std::nullopt}, RatingCase{"99999999999999999999", std::nullopt}})
        EXPECT_EQ(parse("<xmp:Rating>" + c.text + "</xmp:Rating>").rating, c.rating) << c.text;

    auto rejected = parse("<xmp:Rating>-1</xmp:Rating>");
    EXPECT_EQ(rejected.rating, std::nullopt);
    EXPECT_EQ(rejected.reviewFlag, -1);
    auto cleared = parse("<xmp:Rating>-1</xmp:Rating><quill:ReviewFlag></quill:ReviewFlag>"
                         "<xmpDM:good>TRUE</xmpDM:good>");
    EXPECT_EQ(cleared.reviewFlag, 1);
    EXPECT_EQ(parse("<xmpDM:good>yes</xmpDM:good><quill:ReviewFlag>0</quill:ReviewFlag>").good, false);
    EXPECT_EQ(parse("<quill:ReviewFlag>0</quill:ReviewFlag>").reviewFlag, std::nullopt);

    auto titles = parse("<dc:title><rdf:Alt><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Alt></dc:title>"
                        "<quill:FaceClusters><rdf:Bag><rdf:li>f</rdf:li></rdf:Bag></quill:FaceClusters>");
    EXPECT_EQ(titles.title, "one");
    EXPECT_EQ(titles.faceClusters, std::vector<std::string>{"f"});
    EXPECT_EQ(parse("<dc:title>direct</dc:title>").title, "direct");
    EXPECT_EQ(parse("<dc:subject><rdf:Bag><rdf:li> a </rdf:li><rdf:li/></rdf:Bag></dc:subject>").subjects,
              std::vector<std::string>{"a"});
    EXPECT_TRUE(parse("<dc:subject>text</dc:subject>").subjects.empty());
    EXPECT_EQ(parse("<rdf:Description xmp:Rating='4'/><x:Rating xmlns:x='http://ns.adobe.com/xap/1.0/'>4"
                    "</x:Rating>")
                  .rating,
              std::nullopt);
    EXPECT_EQ(
        parse("<photoshop:ColorLabel>Red</photoshop:ColorLabel><xmp:Label>Review</xmp:Label>").colorLabel,
        "Review");
    EXPECT_EQ(
        parse("<xmp:Label>Review</xmp:Label><photoshop:ColorLabel>Red</photoshop:ColorLabel>").colorLabel,
        "Review");

    EXPECT_EQ(
        parse("<zaz:CaptureDate>2024-03-05T14:07:09Z</zaz:CaptureDate><xmpDM:shotDate>bad</xmpDM:shotDate>")
            .captureDate,
        std::nullopt);
    EXPECT_EQ(parse("<xmpDM:shotDate>2024-03-05T14:07:09Z</xmpDM:shotDate>"
                    "<zaz:CaptureDate>2020-01-01T00:00:00Z</zaz:CaptureDate>")
                  .captureDate,
              unixTime(1709647629));
    EXPECT_EQ(parse("<xmpDM:shotDate>2024-03-05T15:07:09+01:00</xmpDM:shotDate>").captureDate,
              unixTime(1709647629));
    EXPECT_EQ(parse("<dc:title><![CDATA[hidden]]></dc:title>").title, std::nullopt);
    EXPECT_EQ(XMPReader::parse("<dc:title>alone</dc:title>").title, "alone");
}

TEST(XMPReader, FailuresAreReported) {
    for (const std::string bad : {"", "<a><b></a>", "not xml"}) {
        try {
            XMPReader::parse(bad);
            ADD_FAILURE() << "parsed: " << bad;
        } catch (const XMPParseError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Failed to parse XMP: ", 0), 0u) << error.what();
        }
    }
    // Entities declared in the document are not a way to blow up memory or reach files.
    EXPECT_EQ(
        XMPReader::parse("<!DOCTYPE r [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><dc:title>&e;</dc:title>")
            .title,
        std::nullopt);
    std::string laughs = "<!DOCTYPE r [<!ENTITY a0 'lol'>";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " '" + [&] {
            std::string r;
            for (int k = 0; k < 10; ++k)
                r += "&a" + std::to_string(i - 1) + ";";
            return r;
        }() + "'>";
    laughs += "]><dc:title>&a12;</dc:title>";
    EXPECT_THROW(XMPReader::parse(laughs), XMPParseError);
    EXPECT_THROW(XMPReader::read("/nonexistent/clip.xmp"), core::FileError);
}

// The packet as another XMP toolkit sees it.
std::string exiv2Properties(const std::filesystem::path& file) {
    std::string out;
    FILE* pipe = ::popen(("exiv2 -px '" + file.string() + "' 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(XMPWriter, AnotherToolkitReadsTheWrittenValues) {
    quillon::test::TempDir dir;
    XMPDocument doc;
    doc.title = "Tom & \"Jerry\" <'x'>";
    doc.description = std::string("bell\x07 and \x1B escape");
    doc.subjects = {"東京", "Ωmega & co"};
    doc.scene = "12A";
    doc.rating = 4;
    doc.reviewFlag = -1;
    doc.markers = {ExportMarker{"m1", 1000, 0, "red", "A&B", {}, {}, "user", "marker"}};
    const auto file = dir / "clip.xmp";
    XMPWriter::write(doc, file);
    const std::string seen = exiv2Properties(file);
    for (const char* expected :
         {"Xmp.dc.title", "Tom & \"Jerry\" <'x'>", "bell and  escape", "東京", "Ωmega & co",
          "Xmp.xmpDM.scene", "12A", "Xmp.xmp.Rating", "-1", "Xmp.quill.ReviewFlag"})
        EXPECT_NE(seen.find(expected), std::string::npos) << expected << "\n" << seen;
    EXPECT_EQ(seen.find("Error"), std::string::npos) << seen;

    // A marker name with a tab and a line feed comes back as written, not with spaces.
    doc.markers = {ExportMarker{"m1", 1000, 0, "red", "a\tb\nc", {}, {}, "user", "marker"}};
    XMPWriter::write(doc, file);
    const std::string named = exiv2Properties(file);
    EXPECT_NE(named.find("/xmpDM:name XmpText     5  a\tb\nc\n"), std::string::npos) << named;
}

} // namespace
} // namespace quillon::sidecar
