#include "sidecar/interchange/ALEWriter.h"

#include "core/common/Text.h"
#include "sidecar/files/SidecarFiles.h"

#include <array>

namespace quillon::sidecar {

namespace {

constexpr std::size_t kCommentsLimit = 80;
constexpr std::string_view kNoTimecode = "00:00:00:00";

// A text cell: absent is empty; a tab, a CR LF pair, a line feed or a carriage return each become one
// space, so no cell can break the line or shift the columns.
std::string textCell(const std::optional<std::string>& value) {
    std::string out;
    if (!value) return out;
    const std::string_view text = *value;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

std::string commentsCell(const std::optional<std::string>& value) {
    auto text = textCell(value);
    if (core::text::graphemeCount(text) <= kCommentsLimit) return text;
    return core::text::truncateGraphemes(text, kCommentsLimit - 1) + "\u2026";
}

void addLine(std::string& out, std::initializer_list<std::string_view> cells) {
    bool first = true;
    for (const auto cell : cells) {
        if (!first) out += '\t';
        out += cell;
        first = false;
    }
    out += '\n';
}

} // namespace

std::string ALEWriter::render(const Heading& heading, const std::vector<Row>& rows) {
    std::string out;
    addLine(out, {"Heading"});
    addLine(out, {"FIELD_DELIM", heading.fieldDelim});
    addLine(out, {"VIDEO_FORMAT", heading.videoFormat});
    addLine(out, {"AUDIO_FORMAT", heading.audioFormat});
    addLine(out, {"FPS", heading.fps});
    out += '\n';
    addLine(out, {"Column"});
    addLine(out, {"Name", "Tape", "Start", "End", "Comments", "Description", "Scene", "Shot", "Take", "Angle",
                  "Camera", "Reel", "Good"});
    out += '\n';
    addLine(out, {"Data"});
    for (const auto& row : rows) {
        addLine(out,
                {textCell(row.name), textCell(row.tape), row.startTimecode.value_or(std::string(kNoTimecode)),
                 row.endTimecode.value_or(std::string(kNoTimecode)), commentsCell(row.comments),
                 textCell(row.description), textCell(row.scene), textCell(row.shot), textCell(row.take),
                 textCell(row.angle), textCell(row.camera), textCell(row.reel),
                 row.goodTake ? (*row.goodTake ? "YES" : "NO") : ""});
    }
    return out;
}

void ALEWriter::write(const std::vector<Row>& rows, const std::filesystem::path& url) {
    SidecarFiles::replaceAtomically(url, render(Heading(), rows));
}

} // namespace quillon::sidecar
