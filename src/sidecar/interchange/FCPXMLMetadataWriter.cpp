#include "sidecar/interchange/FCPXMLMetadataWriter.h"

#include "core/timeline/MarkerTime.h"
#include "core/timeline/Timebase.h"
#include "sidecar/files/SidecarFiles.h"
#include "sidecar/format/MarkerExportText.h"
#include "sidecar/xmp/XMPWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::sidecar {

namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Rounded half away from zero; NaN gives 0 and values past the 64-bit range saturate.
std::int64_t roundedSaturating(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= 9223372036854775808.0) return Limits::max();
    if (rounded < -9223372036854775808.0) return Limits::min();
    return static_cast<std::int64_t>(rounded);
}

std::int64_t timesSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? Limits::min() : Limits::max();
}

bool usable(double value) {
    return std::isfinite(value) && value > 0;
}

// "file://" and the path's bytes, every byte other than an unreserved character or "/" percent-encoded.
std::string fileURLString(const std::filesystem::path& url) {
    std::string out = "file://";
    for (const char c : url.native()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            out += c;
        else
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return out;
}

std::string escaped(std::string_view text) {
    return XMPWriter::escape(text);
}

// Appends one line: the indentation, the text and a line feed.
void addLine(std::string& out, int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += '\n';
}

} // namespace

FCPXMLMetadataWriter::Clip::Clip(std::filesystem::path fileURL, std::string name, double durationSeconds,
                                 double fps, std::optional<std::string> note,
                                 std::vector<std::string> keywords, std::optional<std::int64_t> rating,
                                 std::optional<bool> goodTake, std::vector<ExportMarker> markers)
    : fileURL(std::move(fileURL)), name(std::move(name)),
      durationSeconds(usable(durationSeconds) ? durationSeconds : 1.0), fps(usable(fps) ? fps : 30.0),
      note(std::move(note)), keywords(std::move(keywords)), rating(rating), goodTake(goodTake),
      markers(std::move(markers)) {}

std::string FCPXMLMetadataWriter::rationalSeconds(double seconds, double fps) {
    const std::int64_t frames = roundedSaturating(seconds * fps);
    if (std::abs(fps - 23.976) < 0.01) return fmt::format("{}/24000s", timesSaturating(frames, 1001));
    if (std::abs(fps - 29.97) < 0.01) return fmt::format("{}/30000s", timesSaturating(frames, 1001));
    if (std::abs(fps - 59.94) < 0.01) return fmt::format("{}/60000s", timesSaturating(frames, 1001));
    return fmt::format("{}/{}s", frames, roundedSaturating(fps));
}

std::string FCPXMLMetadataWriter::markerElement(const ExportMarker& marker, double fps,
                                                double clipDurationSeconds) {
    const auto tb = core::MarkerTime::timebase(fps);
    const std::int64_t length = std::max<std::int64_t>(roundedSaturating(clipDurationSeconds * 1000.0), 0);
    const std::int64_t start = std::min(length, std::max<std::int64_t>(marker.tMs, 0));
    std::string out = "<marker start=\"" + core::MarkerTime::rationalSeconds(start, tb.num, tb.den) + "\"";
    if (marker.durationMs >= 1)
        out += " duration=\"" + core::MarkerTime::rationalSeconds(marker.durationMs, tb.num, tb.den) + "\"";
    const std::string value =
        marker.name && !marker.name->empty() ? *marker.name : core::Timebase::displayTimecode(start, fps);
    out += " value=\"" + escaped(value) + "\"";
    if (const auto note = MarkerExportText::fcpNote(marker.color, marker.comment, marker.author))
        out += " note=\"" + escaped(*note) + "\"";
    out += "/>";
    return out;
}

std::string FCPXMLMetadataWriter::render(std::string_view libraryName, std::string_view eventName,
                                         const std::vector<Clip>& clips) {
    // This format version gives the library element no name: the event carries it.
    static_cast<void>(libraryName);
    std::string out;
    const auto line = [&out](int indent, std::string_view text) { addLine(out, indent, text); };
    line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line(0, "<!DOCTYPE fcpxml>");
    line(0, "<fcpxml version=\"1.11\">");
    line(2, "<resources>");
    std::vector<std::string> durations;
    durations.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& clip = clips[i];
        durations.push_back(rationalSeconds(clip.durationSeconds, clip.fps));
        line(4,
             fmt::format(R"(<asset id="r{}" name="{}" start="0s" duration="{}" hasVideo="1" hasAudio="1">)",
                         i + 1, escaped(clip.name), durations.back()));
        line(6, fmt::format(R"(<media-rep kind="original-media" src="{}"/>)",
                            escaped(fileURLString(clip.fileURL))));
        line(4, "</asset>");
    }
    line(2, "</resources>");
    line(2, "<library>");
    line(4, fmt::format(R"(<event name="{}">)", escaped(eventName)));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& clip = clips[i];
        const auto& d = durations[i];
        const bool hasNote = clip.note && !clip.note->empty();
        const bool hasChildren =
            hasNote || !clip.keywords.empty() || clip.rating || clip.goodTake || !clip.markers.empty();
        const auto head = fmt::format(R"(<asset-clip name="{}" ref="r{}" start="0s" duration="{}")",
                                      escaped(clip.name), i + 1, d);
        if (!hasChildren) {
            line(6, head + "/>");
            continue;
        }
        line(6, head + ">");
        if (hasNote) line(8, "<note>" + escaped(*clip.note) + "</note>");
        const auto keyword = [&](std::string_view value) {
            line(8, fmt::format(R"(<keyword start="0s" duration="{}" value="{}"/>)", d, value));
        };
        for (const auto& word : clip.keywords)
            keyword(escaped(word));
        if (clip.rating) keyword(fmt::format("rating:{}", *clip.rating));
        if (clip.goodTake == true) keyword("good take");
        for (const auto& marker : clip.markers)
            line(8, markerElement(marker, clip.fps, clip.durationSeconds));
        line(6, "</asset-clip>");
    }
    line(4, "</event>");
    line(2, "</library>");
    line(0, "</fcpxml>");
    return out;
}

void FCPXMLMetadataWriter::write(std::string_view libraryName, std::string_view eventName,
                                 const std::vector<Clip>& clips, const std::filesystem::path& url) {
    SidecarFiles::replaceAtomically(url, render(libraryName, eventName, clips));
}

} // namespace quillon::sidecar
