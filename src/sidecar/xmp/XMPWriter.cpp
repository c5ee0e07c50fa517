#include "sidecar/xmp/XMPWriter.h"

#include "core/platform/FileIO.h"
#include "core/common/Text.h"
#include "sidecar/format/MarkerExportText.h"
#include "core/time/IsoDate.h"

#include <fmt/format.h>

#include <array>

namespace quillon::sidecar {

namespace {

constexpr std::string_view kPrivateNamespace = "http://quillon.app/ns/quill/1.0/";

// Length of the valid UTF-8 sequence at the start of `s` and its code point; 0 when invalid.
std::size_t decodeUtf8(std::string_view s, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool allowedInXml(char32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The five entities; characters XML cannot carry dropped; in an attribute, tab, line feed and carriage
// return as character references.
std::string escapeXml(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t cp = 0;
        std::size_t length = decodeUtf8(text, cp);
        if (length == 0) {
            out += "\uFFFD";
            text.remove_prefix(1);
            continue;
        }
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            if (attribute)
                out += fmt::format("&#{};", static_cast<int>(cp));
            else
                out += static_cast<char>(cp);
            break;
        default:
            if (allowedInXml(cp)) out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string number(std::int64_t value) {
    return fmt::format("{}", value);
}

std::string date(core::UnixTime t) {
    return core::formatIsoDate(core::unixSeconds(t));
}

class Lines {
public:
    void add(int indent, std::string_view text) {
        out_.append(static_cast<std::size_t>(indent), ' ');
        out_ += text;
        out_ += '\n';
    }
    void element(std::string_view name, std::string_view content) {
        add(6, fmt::format("<{0}>{1}</{0}>", name, content));
    }
    void escapedElement(std::string_view name, const std::optional<std::string>& value) {
        if (value) element(name, XMPWriter::escape(*value));
    }
    void alt(std::string_view name, const std::string& value) {
        add(6, fmt::format("<{}>", name));
        add(8, "<rdf:Alt>");
        add(10, "<rdf:li xml:lang=\"x-default\">" + XMPWriter::escape(value) + "</rdf:li>");
        add(8, "</rdf:Alt>");
        add(6, fmt::format("</{}>", name));
    }
    void bag(std::string_view name, const std::vector<std::string>& items) {
        if (items.empty()) return;
        add(6, fmt::format("<{}>", name));
        add(8, "<rdf:Bag>");
        for (const auto& item : items)
            add(10, "<rdf:li>" + XMPWriter::escape(item) + "</rdf:li>");
        add(8, "</rdf:Bag>");
        add(6, fmt::format("</{}>", name));
    }
    std::string& text() { return out_; }

private:
    std::string out_;
};

void markersTrack(Lines& lines, const XMPDocument& doc) {
    if (doc.markers.empty()) return;
    const MarkerTimebase rate = doc.markerTimebase.value_or(MarkerTimebase{1000, 1});
    const auto t = [&](std::int64_t ms) { return number(core::MarkerTime::frames(ms, rate.num, rate.den)); };
    using E = XMPWriter;
    lines.add(6, "<xmpDM:Tracks>");
    lines.add(8, "<rdf:Bag>");
    lines.add(10, "<rdf:li>");
    lines.add(12, "<rdf:Description");
    lines.add(14, "xmpDM:trackName=\"Comment\"");
    lines.add(14, "xmpDM:trackType=\"Comment\"");
    lines.add(14, "xmpDM:frameRate=\"" + core::MarkerTime::frameRateAttribute(rate.num, rate.den) + "\">");
    lines.add(14, "<xmpDM:markers>");
    lines.add(16, "<rdf:Seq>");
    for (const auto& m : doc.markers) {
        lines.add(18, "<rdf:li>");
        lines.add(20, "<rdf:Description");
        lines.add(22, "xmpDM:startTime=\"" + t(m.tMs) + "\"");
        if (m.durationMs > 0) lines.add(22, "xmpDM:duration=\"" + t(m.durationMs) + "\"");
        if (m.name && !m.name->empty()) lines.add(22, "xmpDM:name=\"" + E::escapeAttribute(*m.name) + "\"");
        if (auto c = MarkerExportText::xmpComment(m.comment, m.author))
            lines.add(22, "xmpDM:comment=\"" + E::escapeAttribute(*c) + "\"");
        lines.add(22, "xmpDM:guid=\"" + E::escapeAttribute(m.id) + "\">");
        lines.add(22, "<xmpDM:cuePointParams>");
        lines.add(24, "<rdf:Seq>");
        lines.add(26, "<rdf:li xmpDM:key=\"marker_guid\" xmpDM:value=\"" + E::escapeAttribute(m.id) + "\"/>");
        lines.add(26,
                  "<rdf:li xmpDM:key=\"quill_color\" xmpDM:value=\"" + E::escapeAttribute(m.color) + "\"/>");
        if (m.author && !m.author->empty())
            lines.add(26, "<rdf:li xmpDM:key=\"quill_author\" xmpDM:value=\"" +
                              E::escapeAttribute(*m.author) + "\"/>");
        if (m.source == "ai") lines.add(26, "<rdf:li xmpDM:key=\"quill_source\" xmpDM:value=\"ai\"/>");
        if (m.kind == "segment") lines.add(26, "<rdf:li xmpDM:key=\"quill_kind\" xmpDM:value=\"segment\"/>");
        lines.add(24, "</rdf:Seq>");
        lines.add(22, "</xmpDM:cuePointParams>");
        lines.add(20, "</rdf:Description>");
        lines.add(18, "</rdf:li>");
    }
    lines.add(16, "</rdf:Seq>");
    lines.add(14, "</xmpDM:markers>");
    lines.add(12, "</rdf:Description>");
    lines.add(10, "</rdf:li>");
    lines.add(8, "</rdf:Bag>");
    lines.add(6, "</xmpDM:Tracks>");
}

} // namespace

std::optional<std::pair<std::string_view, std::string_view>> XMPColorLabel::resolve(std::string_view word) {
    const std::string key = core::text::lowercased(core::text::trimmed(word));
    static constexpr std::array<std::pair<std::string_view, const Entry*>, 5> kColours{{
        {"red", &red},
        {"yellow", &yellow},
        {"green", &green},
        {"blue", &blue},
        {"purple", &purple},
    }};
    for (const auto& [colour, entry] : kColours) {
        if (key == colour || key == core::text::lowercased(entry->bridge))
            return std::pair{entry->bridge, entry->color};
    }
    return std::nullopt;
}

std::string XMPWriter::escape(std::string_view text) {
    return escapeXml(text, false);
}

std::string XMPWriter::escapeAttribute(std::string_view text) {
    return escapeXml(text, true);
}

std::string XMPWriter::render(const XMPDocument& doc) {
    Lines lines;
    lines.add(0, "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    lines.add(0, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Quillon 1.1\">");
    lines.add(2, "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    lines.add(4, "<rdf:Description rdf:about=\"\"");
    lines.add(6, "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
    lines.add(6, "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
    lines.add(6, "xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"");
    lines.add(6, "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"");
    lines.add(6, "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"");
    lines.add(6, fmt::format("xmlns:quill=\"{}\">", kPrivateNamespace));

    if (doc.title) lines.alt("dc:title", *doc.title);
    if (doc.description) lines.alt("dc:description", *doc.description);
    lines.bag("dc:subject", doc.subjects);
    if (doc.reviewFlag == -1)
        lines.element("xmp:Rating", "-1");
    else if (doc.rating && *doc.rating >= 1)
        lines.element("xmp:Rating", number(*doc.rating));
    if (doc.colorLabel) {
        if (auto pair = XMPColorLabel::resolve(*doc.colorLabel)) {
            lines.element("xmp:Label", escape(pair->first));
            lines.element("photoshop:ColorLabel", escape(pair->second));
        } else {
            lines.element("xmp:Label", escape(*doc.colorLabel));
        }
    }
    lines.escapedElement("xmpDM:logComment", doc.logComment);
    lines.escapedElement("xmpDM:scene", doc.scene);
    lines.escapedElement("xmpDM:shotName", doc.shotName);
    lines.escapedElement("xmpDM:shotNumber", doc.shotNumber);
    if (doc.takeNumber) lines.element("xmpDM:takeNumber", number(*doc.takeNumber));
    if (doc.good) lines.element("xmpDM:good", *doc.good ? "True" : "False");
    if (doc.reviewFlag && *doc.reviewFlag != 0) lines.element("quill:ReviewFlag", number(*doc.reviewFlag));
    if (doc.logOverride && !doc.logOverride->empty())
        lines.element("quill:LogOverride", escape(*doc.logOverride));
    lines.escapedElement("xmpDM:cameraLabel", doc.cameraLabel);
    lines.escapedElement("xmpDM:cameraAngle", doc.cameraAngle);
    lines.escapedElement("xmpDM:shotSize", doc.shotSize);
    lines.escapedElement("xmpDM:cameraMove", doc.cameraMove);
    lines.escapedElement("xmpDM:shotLocation", doc.shotLocation);
    markersTrack(lines, doc);
    lines.escapedElement("xmpDM:cameraModel", doc.captureDevice);
    if (doc.captureDate) lines.element("xmpDM:shotDate", date(*doc.captureDate));
    lines.escapedElement("quill:AISystemUsed", doc.aiSystemUsed);
    lines.escapedElement("quill:AISystemVersionUsed", doc.aiSystemVersionUsed);
    lines.bag("quill:FaceClusters", doc.faceClusters);
    if (doc.autoTaggedAt) lines.element("quill:AutoTaggedAt", date(*doc.autoTaggedAt));

    lines.add(4, "</rdf:Description>");
    lines.add(2, "</rdf:RDF>");
    lines.add(0, "</x:xmpmeta>");
    lines.add(0, "<?xpacket end=\"w\"?>");
    return std::move(lines.text());
}

void XMPWriter::write(const XMPDocument& doc, const std::filesystem::path& file) {
    core::atomicWriteFile(file, render(doc));
}

} // namespace quillon::sidecar
