#include "sidecar/xmp/XMPReader.h"

#include "core/platform/FileIO.h"
#include "core/common/NumberFormat.h"
#include "core/common/Text.h"
#include "core/time/IsoDate.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace quillon::sidecar {

namespace {

// Receives the parser's events for one parse and fills the document as elements close.
class XMPParseDelegate {
public:
    void startElement(std::string_view name) {
        if (inCData_) return;
        currentText_.clear();
        if (name == "dc:subject" || name == "quill:FaceClusters") bagBuffer_.clear();
        if (name == "dc:title") inTitleAlt_ = true;
        if (name == "dc:description") inDescriptionAlt_ = true;
    }
    void characters(std::string_view data) {
        if (!inCData_) currentText_ += data;
    }
    void setInCData(bool inside) { inCData_ = inside; }
    void endElement(std::string_view name) {
        apply(name, core::text::trimmed(currentText_));
        currentText_.clear();
    }

    XMPDocument build() {
        if (doc_.reviewFlag && *doc_.reviewFlag != 0) return doc_;
        doc_.reviewFlag.reset();
        if (doc_.good == true) doc_.reviewFlag = 1;
        return doc_;
    }

private:
    static std::optional<std::int64_t> numberOf(const std::string& text) {
        // Optional sign, then ASCII digits only.
        std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
        if (i == text.size()) return std::nullopt;
        for (std::size_t j = i; j < text.size(); ++j)
            if (text[j] < '0' || text[j] > '9') return std::nullopt;
        return core::number::parseInt(text[0] == '+' ? std::string_view(text).substr(1) : text);
    }
    static void setIfNonEmpty(std::optional<std::string>& field, const std::string& text) {
        if (!text.empty()) field = text;
    }

    void apply(std::string_view n, const std::string& text) {
        auto& d = doc_;
        if (n == "dc:title") {
            if (!text.empty() && !d.title) d.title = text;
            inTitleAlt_ = false;
        } else if (n == "dc:description") {
            if (!text.empty() && !d.description) d.description = text;
            inDescriptionAlt_ = false;
        } else if (n == "rdf:li") {
            if (inTitleAlt_ && !d.title && !text.empty())
                d.title = text;
            else if (inDescriptionAlt_ && !d.description && !text.empty())
                d.description = text;
            else if (!text.empty())
                bagBuffer_.push_back(text);
        } else if (n == "dc:subject") {
            d.subjects = bagBuffer_;
        } else if (n == "quill:FaceClusters") {
            d.faceClusters = bagBuffer_;
        } else if (n == "xmp:Rating") {
            if (auto r = numberOf(text)) {
                if (*r < 0) {
                    if (!d.reviewFlag) d.reviewFlag = -1;
                } else {
                    d.rating = r;
                }
            }
        } else if (n == "xmp:Label") {
            setIfNonEmpty(d.colorLabel, text);
        } else if (n == "photoshop:ColorLabel") {
            if (!text.empty() && !d.colorLabel) d.colorLabel = text;
        } else if (n == "xmpDM:logComment") {
            setIfNonEmpty(d.logComment, text);
        } else if (n == "xmpDM:scene") {
            setIfNonEmpty(d.scene, text);
        } else if (n == "xmpDM:shotName") {
            setIfNonEmpty(d.shotName, text);
        } else if (n == "xmpDM:shotNumber") {
            setIfNonEmpty(d.shotNumber, text);
        } else if (n == "xmpDM:takeNumber") {
            d.takeNumber = numberOf(text);
        } else if (n == "xmpDM:good") {
            d.good = core::text::lowercased(text) == "true";
        } else if (n == "quill:ReviewFlag") {
            d.reviewFlag = numberOf(text);
        } else if (n == "quill:LogOverride") {
            setIfNonEmpty(d.logOverride, text);
        } else if (n == "xmpDM:cameraLabel") {
            setIfNonEmpty(d.cameraLabel, text);
        } else if (n == "xmpDM:cameraModel") {
            setIfNonEmpty(d.captureDevice, text);
        } else if (n == "xmpDM:cameraAngle") {
            setIfNonEmpty(d.cameraAngle, text);
        } else if (n == "xmpDM:shotDate") {
            d.captureDate = XMPReader::parseISO8601(text);
        } else if (n == "zaz:CaptureDate") {
            if (!d.captureDate) d.captureDate = XMPReader::parseISO8601(text);
        } else if (n == "zaz:CaptureDevice") {
            if (!d.captureDevice && !text.empty()) d.captureDevice = text;
        } else if (n == "quill:AISystemUsed" || n == "zaz:AISystemUsed") {
            setIfNonEmpty(d.aiSystemUsed, text);
        } else if (n == "quill:AISystemVersionUsed" || n == "zaz:AISystemVersionUsed") {
            setIfNonEmpty(d.aiSystemVersionUsed, text);
        } else if (n == "quill:PresetBundle") {
            setIfNonEmpty(d.presetBundle, text);
        } else if (n == "quill:AutoTaggedAt") {
            d.autoTaggedAt = XMPReader::parseISO8601(text);
        }
    }

    XMPDocument doc_;
    std::string currentText_;
    std::vector<std::string> bagBuffer_;
    bool inTitleAlt_ = false;
    bool inDescriptionAlt_ = false;
    bool inCData_ = false;
};

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

std::optional<core::UnixTime> XMPReader::parseISO8601(std::string_view text) {
    if (auto seconds = core::parseIsoDate(text)) return core::unixTime(*seconds);
    return std::nullopt;
}

XMPDocument XMPReader::read(const std::filesystem::path& file) {
    return parse(core::readFile(file));
}

XMPDocument XMPReader::parse(std::string_view data) {
    // No namespace processing: names arrive exactly as written. External entities are never loaded
    // (no handler is installed).
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) throw XMPParseError::malformed("unknown");
    XMPParseDelegate delegate;
    XML_SetUserData(parser.get(), &delegate);
    XML_SetElementHandler(
        parser.get(),
        [](void* user, const XML_Char* name, const XML_Char**) {
            static_cast<XMPParseDelegate*>(user)->startElement(name);
        },
        [](void* user, const XML_Char* name) { static_cast<XMPParseDelegate*>(user)->endElement(name); });
    XML_SetCharacterDataHandler(parser.get(), [](void* user, const XML_Char* s, int length) {
        static_cast<XMPParseDelegate*>(user)->characters(
            std::string_view(s, static_cast<std::size_t>(length)));
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* user) { static_cast<XMPParseDelegate*>(user)->setInCData(true); },
        [](void* user) { static_cast<XMPParseDelegate*>(user)->setInCData(false); });
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // Large inputs go in pieces: expat takes an int length.
    constexpr std::size_t kPiece = 1 << 20;
    bool ok = true;
    do {
        const std::size_t n = std::min(kPiece, data.size());
        const bool last = n == data.size();
        ok = XML_Parse(parser.get(), data.data(), static_cast<int>(n), last ? 1 : 0) == XML_STATUS_OK;
        data.remove_prefix(n);
        if (last) break;
    } while (ok);
    if (!ok) {
        const XML_LChar* description = XML_ErrorString(XML_GetErrorCode(parser.get()));
        throw XMPParseError::malformed(description ? description : "unknown");
    }
    return delegate.build();
}

} // namespace quillon::sidecar
